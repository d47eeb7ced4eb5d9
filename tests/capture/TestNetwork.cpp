#include "TestNetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <random>
#include <thread>

namespace TestNetwork {
bool CanCapture()
{
    // Looks at the effective user only and does not try to open a capture.
    return geteuid() == 0;
}

bool InCi()
{
    const char* ci = std::getenv("CI");
    // The comparison is exact: "true" and "1" count as CI, while unset, empty, "false" and "0" do
    // not.
    return ci && *ci && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

// The child's stdout is dropped and its stderr is collected through a pipe until the last writer
// closes it; only then is the child waited for.
int Run(const std::string& program, const std::vector<std::string>& args, std::string* errors)
{
    // fork and exec rather than QProcess: ThreadSanitizer follows a plain fork, not Qt's own clone.
    int pipeFds[2];
    // Close-on-exec drops both pipe ends in the new program, while the copy made by dup2 on stderr
    // does not inherit the flag and stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    // Built before the fork, so the child need not allocate memory. The pointers refer to the
    // caller's strings, which outlive the call, and execvp needs the null at the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(program.c_str(), argv.data());
        // Reached only when execvp failed. _exit leaves without running the exit handlers or
        // flushing the stdio buffers copied from the test program, and 127 reaches the caller as
        // the exit code.
        _exit(127);
    }
    // While the parent holds a write end, the read below would never see the end of the data.
    close(pipeFds[1]);
    std::string text;
    char buffer[512];
    // Emptied before waitpid, since a child that fills the pipe would block and never exit.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    if (errors)
        *errors = text;
    // A child ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc)
        return children;
    while (const dirent* entry = readdir(proc)) {
        // Entries such as "self" or "meminfo" are not numbers, give 0 and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses, so read from its end.
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // For "12 (a) b) S 7 ..." the last parenthesis leaves " S 7 ...", so the state is S and
        // the parent 7. A process that ended since the directory was read gives an empty line and
        // is skipped.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            children.push_back(pid);
    }
    closedir(proc);
    return children;
}
}

std::string SourceName(const testing::TestParamInfo<CaptureSourceKind>& info)
{
    return info.param == CaptureSourceKind::Device ? "Device" : "Program";
}

namespace {
int NextId()
{
    static std::atomic<int> next{0};
    return next++;
}

// An AF_PACKET socket created inside the namespace (a socket keeps the namespace it was made in),
// bound to `device` there. Made on a thread of its own, since entering a namespace changes the thread.
int OpenSenderIn(const std::string& netns, const std::string& device, std::string& error)
{
    // Written by the thread and read after join(), so it needs no lock. The error texts are also
    // made in the thread, because errno belongs to the thread that failed.
    int result = -1;
    std::thread maker([&] {
        const std::string path = "/run/netns/" + netns;
        const int nsFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (nsFd < 0 || setns(nsFd, CLONE_NEWNET) != 0) {
            error = "cannot enter " + path + ": " + std::strerror(errno);
            if (nsFd >= 0)
                close(nsFd);
            return;
        }
        close(nsFd);
        const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0); // protocol 0: it receives nothing
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        // Looked up after setns, so the name is resolved inside the namespace; index 0 means that
        // no such device exists there.
        address.sll_ifindex = static_cast<int>(if_nametoindex(device.c_str()));
        if (fd < 0 || address.sll_ifindex == 0
            || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            error = "cannot open a packet socket on " + device + ": " + std::strerror(errno);
            if (fd >= 0)
                close(fd);
            return;
        }
        result = fd;
    });
    maker.join();
    return result;
}
}

namespace {
// Namespaces left by a test program that was killed before it could clean up; deleting the namespace
// also deletes the veth pair whose peer lives in it.
void RemoveStaleNamespaces()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string prefix = "pacterra-test-";
    const QDir dir("/run/netns");
    for (const QString& entry : dir.entryList(QDir::Files | QDir::System)) {
        const std::string name = entry.toStdString();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // atol stops at the next dash, so "pacterra-test-1234-0" gives process 1234.
        const pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
        // Signal 0 only asks whether the process exists. Only ESRCH means it is gone, so
        // namespaces of test programs still running are left alone.
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH)
            TestNetwork::Run("ip", {"netns", "del", name});
    }
}
}

CTestVeth::CTestVeth(int mtu)
{
    RemoveStaleNamespaces();
    const int id = NextId();
    // Linux allows 15 characters in an interface name. With process 12345678 and id 0 the
    // remainder is 2345678 and the name "pct2345678x0a" has 13, so ids up to 999 fit. The
    // namespace name keeps the whole process id, which RemoveStaleNamespaces reads back.
    const std::string stem = "pct" + std::to_string(getpid() % 10000000) + "x" + std::to_string(id);
    m_namespace = "pacterra-test-" + std::to_string(getpid()) + "-" + std::to_string(id);
    m_captureName = stem + "a";
    m_peerName = stem + "b";
    const std::string mtuText = std::to_string(mtu);
    std::string errors;
    // After the first failure the remaining steps do nothing, so m_error keeps the command that
    // failed and its stderr.
    auto step = [&](const std::vector<std::string>& args) {
        if (!m_error.empty())
            return;
        if (TestNetwork::Run("ip", args, &errors) != 0) {
            m_error = "ip";
            for (const auto& arg : args)
                m_error += " " + arg;
            m_error += ": " + errors;
        }
    };
    step({"netns", "add", m_namespace});
    step({"link", "add", m_captureName, "mtu", mtuText, "type", "veth", "peer", "name", m_peerName, "mtu", mtuText,
          "netns", m_namespace});
    // Noted before the later steps, so that the destructor removes the link even if one of them
    // fails.
    m_linkExists = m_error.empty();
    // No addresses, so the kernel sends nothing of its own over the pair.
    step({"link", "set", m_captureName, "addrgenmode", "none"});
    step({"-n", m_namespace, "link", "set", m_peerName, "addrgenmode", "none"});
    // Brought up only after address generation is off, since the kernel would otherwise give the
    // interface a link-local IPv6 address as it comes up.
    step({"link", "set", m_captureName, "up"});
    step({"-n", m_namespace, "link", "set", m_peerName, "up"});
    if (m_error.empty())
        m_socket = OpenSenderIn(m_namespace, m_peerName, m_error);
}

CTestVeth::~CTestVeth()
{
    // An open socket keeps its namespace alive, so it is closed before the namespace is deleted.
    if (m_socket >= 0)
        close(m_socket);
    DeleteLink();
    TestNetwork::Run("ip", {"netns", "del", m_namespace});
}

bool CTestVeth::Send(const std::vector<BYTE>& frame)
{
    return m_socket >= 0 && send(m_socket, frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size());
}

void CTestVeth::DeleteLink()
{
    // Deleting one end removes the peer too. The flag makes a second call harmless, such as the
    // destructor's after a test has deleted the link itself.
    if (m_linkExists)
        TestNetwork::Run("ip", {"link", "del", m_captureName});
    m_linkExists = false;
}

CLoopbackSender::CLoopbackSender()
{
    std::random_device random;
    // Process id and random number set these datagrams apart from other loopback traffic,
    // including that of test programs running in parallel.
    m_token = "PACTERRA-" + std::to_string(getpid()) + "-" + std::to_string(random() % 1000000000);
    m_receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // A bound receiver, so the datagrams are taken up instead of drawing "port unreachable" replies; a
    // large buffer, since nobody reads it.
    const int size = 8 * 1024 * 1024;
    // Goes beyond the system's limit for receive buffers but needs privileges; if it is refused,
    // the default size stays.
    setsockopt(m_receiver, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    // The port in the address is 0, so the kernel picks a free one and getsockname tells which. On
    // failure m_port stays 0 and Send returns false.
    if (bind(m_receiver, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(m_receiver, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

CLoopbackSender::~CLoopbackSender()
{
    close(m_sender);
    close(m_receiver);
}

bool CLoopbackSender::Send(int sequence, int payloadLength)
{
    std::string payload = m_token + ":" + std::to_string(sequence) + ":";
    // Pads but never cuts: with the token "PACTERRA-1234-56" and sequence 7 the text has 19
    // characters, so 45 dots bring it to 64.
    if (static_cast<int>(payload.size()) < payloadLength)
        payload.resize(static_cast<std::size_t>(payloadLength), '.');
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_port);
    return m_port != 0
        && sendto(m_sender, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address)
        == static_cast<ssize_t>(payload.size());
}

int CLoopbackSender::SequenceOf(const std::vector<BYTE>& frame) const
{
    if (frame.size() <= static_cast<std::size_t>(kHeaders))
        return -1;
    const std::string payload(frame.begin() + kHeaders, frame.end());
    if (payload.compare(0, m_token.size() + 1, m_token + ":") != 0)
        return -1;
    // Skips the token and its colon; atoi then stops at the second colon, so "7:...." gives 7.
    return std::atoi(payload.c_str() + m_token.size() + 1);
}

void CRecordingReceiver::OnPacketArrived(const pcap_pkthdr* header, const BYTE* data)
{
    // Copies caplen bytes, the part really captured, which may be less than the frame's length on
    // the wire.
    m_frames.push_back({*header, std::vector<BYTE>(data, data + header->caplen),
                        QThread::currentThread() == QCoreApplication::instance()->thread()});
    // Called after the frame is stored, so the handler already finds it in m_frames. The reference
    // holds until another frame is added.
    if (m_afterFrame)
        m_afterFrame(m_frames.back());
}

void CRecordingReceiver::OnCaptureEnded(const CString& reason)
{
    m_endings.push_back(reason);
    // Once an ending has come on another thread this stays false, whatever follows.
    m_endingsOnUiThread = m_endingsOnUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
}
