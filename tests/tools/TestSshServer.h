/*
 * Starts sshd as a child process whose configuration, keys and known_hosts files lie in one
 * temporary folder. The constructor does all the work, from making the keys to waiting until the
 * daemon listens, and reports failure only through Error(), so callers check that before they use
 * Port(), Path() or Url(). The port is picked first because the configuration, the known_hosts
 * files and the URL all carry it. The destructor stops the daemon while the folder still exists.
 */
#pragma once
// A real sshd on 127.0.0.1 at a free port, with a host key and a user key made for the test, keys only, for
// root: the remote capture tests log in through it with the system's ssh client and a known_hosts file of
// their own.
#include "../capture/TestNetwork.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

class CTestSshServer {
public:
    // An absolute path, which sshd insists on because it executes itself again for its
    // connections.
    static constexpr const char* kDaemon = "/usr/sbin/sshd";

    CTestSshServer()
    {
        if (!m_dir.isValid() || !QFile::exists(kDaemon)) {
            m_error = std::string(kDaemon) + " is missing (scripts/install-deps.sh installs openssh-server)";
            return;
        }
        // "host" identifies the server and "user" may log in. "stranger" is a valid key that the
        // server neither presents nor accepts.
        for (const char* key : {"host", "user", "stranger"})
            if (TestNetwork::Run("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", Path(key)}, &m_error) != 0)
                return;
        if (!Copy(Path("user.pub"), Path("authorized_keys")))
            return;
        m_port = FreePort();
        // StrictModes is off because sshd would otherwise check the owner and modes of the folders
        // above authorized_keys, and a temporary folder may not pass. "prohibit-password" still
        // lets root in with a key.
        WriteFile("sshd_config", "ListenAddress 127.0.0.1\nPort " + std::to_string(m_port) + "\nHostKey " + Path("host")
                      + "\nAuthorizedKeysFile " + Path("authorized_keys")
                      + "\nPasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                        "PidFile none\nPermitRootLogin prohibit-password\n");
        // The known_hosts format needs the "[address]:port" form for a port other than 22.
        WriteFile("known_hosts", "[127.0.0.1]:" + std::to_string(m_port) + " " + PublicKey("host") + "\n");
        // Same address with the wrong key, so a client using this file sees a host key that does
        // not match.
        WriteFile("stranger_hosts", "[127.0.0.1]:" + std::to_string(m_port) + " " + PublicKey("stranger") + "\n");
        WriteFile("no_hosts", "");
        // sshd wants its privilege separation folder.
        QDir().mkpath("/run/sshd");
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        // -D keeps sshd in the foreground, so m_daemon stays the process that listens; -e sends
        // its log to stderr, where the wait below reads it.
        m_daemon.start(kDaemon, {"-D", "-e", "-f", QString::fromStdString(Path("sshd_config"))});
        QByteArray said;
        // The output is gathered in `said` because the awaited words may arrive split over two
        // reads. The wait also ends when sshd exits, so the state is checked once more afterwards.
        if (!m_daemon.waitForStarted(10000) || !QTest::qWaitFor([&] { return (said += m_daemon.readAll()).contains("Server listening") || m_daemon.state() != QProcess::Running; }, 10000)
            || m_daemon.state() != QProcess::Running)
            m_error = "sshd did not start: " + (said + m_daemon.readAll()).toStdString();
    }

    ~CTestSshServer()
    {
        // The wait keeps the folder from being removed under a daemon that is still shutting down.
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    CTestSshServer(const CTestSshServer&) = delete;
    CTestSshServer& operator=(const CTestSshServer&) = delete;

    const std::string& Error() const { return m_error; }
    // 0 when the constructor gave up before choosing a port, or when none could be had.
    int Port() const { return m_port; }
    std::string Path(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string Url(const std::string& interface) const
    {
        return "ssh://root@127.0.0.1:" + std::to_string(m_port) + "/" + interface;
    }
    // Ends every connection sshd serves, as a dropped network would, and leaves sshd itself running.
    void DropConnections()
    {
        // Starts from the daemon's children, so the daemon itself is never in the list.
        std::vector<pid_t> all = TestNetwork::ChildrenOf(static_cast<pid_t>(m_daemon.processId()));
        // The list grows while it is walked, hence the index: insert may invalidate iterators.
        // With a child A that has a child B, it goes from {A} to {A, B} and ends there.
        for (std::size_t i = 0; i < all.size(); ++i) {
            const std::vector<pid_t> more = TestNetwork::ChildrenOf(all[i]);
            all.insert(all.end(), more.begin(), more.end());
        }
        // Killing starts only after the list is complete, since the children of a dead process get
        // another parent and could no longer be found.
        for (const pid_t process : all)
            kill(process, SIGKILL);
    }

private:
    static int FreePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so sin_port is 0 and bind lets the kernel choose a free port, which getsockname
        // then reads back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        // Closed before returning so that sshd can bind the same port.
        close(fd);
        return port;
    }

    bool Copy(const std::string& from, const std::string& to)
    {
        if (QFile::copy(QString::fromStdString(from), QString::fromStdString(to)))
            return true;
        m_error = "cannot copy " + from;
        return false;
    }

    void WriteFile(const std::string& name, const std::string& text)
    {
        QFile file(QString::fromStdString(Path(name)));
        // A short write counts as a failure too.
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
            m_error = "cannot write " + name;
    }

    // "TYPE BASE64" of a key's public half.
    std::string PublicKey(const std::string& key) const
    {
        QFile file(QString::fromStdString(Path(key + ".pub")));
        if (!file.open(QIODevice::ReadOnly))
            return std::string();
        // Drops the comment that ssh-keygen puts third; a file with fewer than two words gives an
        // empty string.
        const QList<QByteArray> words = file.readAll().trimmed().split(' ');
        return words.size() < 2 ? std::string() : (words[0] + " " + words[1]).toStdString();
    }

    // Declared before m_daemon and therefore destroyed after it.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    int m_port = 0;
    std::string m_error;
};
