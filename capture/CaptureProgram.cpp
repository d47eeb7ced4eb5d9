#include "capture/CaptureProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {
// The folder of the running program file.
CString OwnFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return CString();
    const std::string file(path, static_cast<std::size_t>(length));
    return CString(file.substr(0, file.rfind('/')));
}

void CloseBoth(int fds[2])
{
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0)
            close(fds[i]);
}
}

std::vector<CString> CCaptureProgram::Places()
{
    std::vector<CString> places;
    const CString own = OwnFolder();
    if (!own.IsEmpty())
        places.push_back(own + "/" + kName);
    const CString installed = CString(PACTERRA_INSTALL_BINDIR) + "/" + kName;
    if (places.empty() || places.front() != installed)
        places.push_back(installed);
    return places;
}

CString CCaptureProgram::Find(const std::vector<CString>& places)
{
    for (const CString& place : places) {
        struct stat info {};
        // Whether we may run it is for the exec to say: "Permission denied" tells a user outside the group more
        // than "not found" would.
        if (stat(place.GetString(), &info) == 0 && S_ISREG(info.st_mode))
            return place;
    }
    return CString();
}

CString CCaptureProgram::NotFound(const std::vector<CString>& places)
{
    CString reason = "the capture program was not found";
    for (std::size_t i = 0; i < places.size(); ++i)
        reason += (i == 0 ? CString(" (looked for ") : CString(", ")) + places[i];
    if (!places.empty())
        reason += ")";
    return reason;
}

CCaptureProgram::~CCaptureProgram()
{
    Signal(SIGKILL);
    Reap(std::chrono::steady_clock::now());
}

bool CCaptureProgram::Start(const CString& program, const std::vector<std::string>& args, int& outputFd,
                            int& errorFd, CString& reason)
{
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    int status[2] = {-1, -1}; // closed by a successful exec; else carries its errno
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0 || pipe2(status, O_CLOEXEC) != 0) {
        reason = CString("the capture program could not be started: ") + std::strerror(errno);
        CloseBoth(output);
        CloseBoth(errors);
        CloseBoth(status);
        if (null >= 0)
            close(null);
        return false;
    }
    // Room for bursts while the window is busy: the program's own buffer is in the kernel.
    (void)fcntl(output[0], F_SETPIPE_SZ, 1 << 20);

    // Everything the child needs is made before the fork: between fork and exec only system calls.
    std::vector<std::string> words{program.str()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    sigset_t none;
    sigemptyset(&none);

    const pid_t pid = fork();
    if (pid == 0) {
        // Dies with the thread that started it, at least until the exec of a program with capabilities
        // clears this; from then on the program watches its reader itself.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // Out of the terminal's foreground group: a Ctrl+C meant for us must not end it before we stop it.
        setpgid(0, 0);
        dup2(null, STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        // Nothing else of ours goes with it.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP})
            signal(sig, SIG_DFL);
        execv(argv[0], argv.data());
        const int error = errno;
        (void)!write(status[1], &error, sizeof error);
        _exit(127);
    }
    const int forkError = errno;
    if (pid > 0)
        (void)setpgid(pid, pid); // also here, so that no signal to our group reaches it before its exec
    close(null);
    close(output[1]);
    close(errors[1]);
    close(status[1]);
    if (pid < 0) {
        close(output[0]);
        close(errors[0]);
        close(status[0]);
        reason = CString("the capture program could not be started: ") + std::strerror(forkError);
        return false;
    }
    int execError = 0;
    ssize_t got;
    do
        got = read(status[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    close(status[0]);
    if (got > 0) {
        close(output[0]);
        close(errors[0]);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        reason = CString("the capture program could not be started: ") + program + ": " + std::strerror(execError);
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_pid = pid;
        m_pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    }
    fcntl(output[0], F_SETFL, fcntl(output[0], F_GETFL) | O_NONBLOCK);
    fcntl(errors[0], F_SETFL, fcntl(errors[0], F_GETFL) | O_NONBLOCK);
    outputFd = output[0];
    errorFd = errors[0];
    return true;
}

void CCaptureProgram::Signal(int signal)
{
    // Through its descriptor: once reaped, the program's number may belong to another process.
    std::lock_guard lock(m_mutex);
    if (m_pidFd >= 0)
        syscall(SYS_pidfd_send_signal, m_pidFd, signal, nullptr, 0);
    else if (m_pid > 0)
        kill(m_pid, signal);
}

int CCaptureProgram::Reap(std::chrono::steady_clock::time_point killAt)
{
    pid_t pid;
    int pidFd;
    {
        std::lock_guard lock(m_mutex);
        pid = m_pid;
        pidFd = m_pidFd;
    }
    if (pid <= 0)
        return -1;
    // Waits for the end on the program's descriptor (or, without one, asks every 10 ms), then reaps.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            Signal(SIGKILL);
            break;
        }
        if (pidFd >= 0) {
            pollfd ended{pidFd, POLLIN, 0};
            if (poll(&ended, 1, static_cast<int>(std::min<long long>(left.count(), 1000000))) > 0)
                break;
        } else {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                break;
            usleep(10000);
        }
    }
    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(m_mutex);
    m_pid = 0;
    if (m_pidFd >= 0)
        close(m_pidFd);
    m_pidFd = -1;
    return waitStatus;
}
