/*
 * Builds a throwaway login setup in a temporary directory. The constructor makes a host key and a
 * user key, writes the files that sshd and its client read, starts the daemon and waits for its
 * word that it listens. A failure in making the keys or writing the files returns early with ok
 * still false, so callers check ok before they use port, identity or knownHosts. The destructor
 * stops the daemon before the directory goes.
 */
#pragma once
// An sshd of the benchmark's own on 127.0.0.1 at a free port, with keys made for it, keys only, for root: the
// remote capture benchmark logs in through it to capture on this very machine. Needs root and openssh-server.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

class CSshRig {
public:
    CSshRig()
    {
        const auto path = [this](const char* name) { return m_dir.filePath(name); };
        for (const char* key : {"host", "user"}) {
            QProcess keygen;
            // ssh-keygen puts the public half beside the private key, with .pub added to the name;
            // the steps below rely on that.
            keygen.start("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", path(key)});
            if (!keygen.waitForFinished(30000) || keygen.exitCode() != 0)
                return;
        }
        QFile::copy(path("user.pub"), path("authorized_keys"));
        port = FreePort();
        QFile hostKey(path("host.pub"));
        if (!hostKey.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> words = hostKey.readAll().trimmed().split(' ');
        if (words.size() < 2
            || !Write(path("known_hosts"), QString("[127.0.0.1]:%1 %2 %3\n").arg(port).arg(words[0], words[1]))
            || !Write(path("sshd_config"), QString("ListenAddress 127.0.0.1\nPort %1\nHostKey %2\nAuthorizedKeysFile %3\n"
                                                   "PasswordAuthentication no\nUsePAM no\nStrictModes no\nPidFile none\n"
                                                   "PermitRootLogin prohibit-password\n")
                                               .arg(port).arg(path("host"), path("authorized_keys"))))
            return;
        QDir().mkpath("/run/sshd");
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        // -D keeps sshd in the foreground, so that m_daemon can stop it; -e logs to stderr, where
        // the loop below finds the message.
        m_daemon.start("/usr/sbin/sshd", {"-D", "-e", "-f", path("sshd_config")});
        QByteArray said;
        // Gathers the output, as the message may come in pieces; gives up after 10 s of silence or
        // when sshd exits.
        while (!said.contains("Server listening") && m_daemon.waitForReadyRead(10000))
            said += m_daemon.readAll();
        ok = said.contains("Server listening");
        identity = path("user").toStdString();
        knownHosts = path("known_hosts").toStdString();
    }
    ~CSshRig()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    bool ok = false;
    int port = 0;
    std::string identity;
    std::string knownHosts;

private:
    static bool Write(const QString& file, const QString& text)
    {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) == text.toUtf8().size();
    }
    // Binding to port 0 lets the kernel choose; getsockname tells which port it took. Returns 0 on
    // failure.
    static int FreePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int found = 0;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            found = ntohs(address.sin_port);
        close(fd);
        return found;
    }

    // Declared before m_daemon, so destroyed after it.
    QTemporaryDir m_dir;
    QProcess m_daemon;
};
