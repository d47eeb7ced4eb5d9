#pragma once
// A full disk without root: under a file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored so the write
// fails with EFBIG instead of killing the process) no regular file grows past the limit, and a write that
// would go past it fails as it does when the disk is full. The limit is set in a child process only.
#include <QProcess>

#include <cstdio>
#include <functional>
#include <string>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace FileSizeLimit {
inline void Apply(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A program started by `process` runs under the limit (an ignored signal stays ignored across exec).
inline void ForProcess(QProcess& process, rlim_t bytes)
{
    process.setChildProcessModifier([bytes] { Apply(bytes); });
}

struct ChildResult {
    int status = -1;     // the child's exit status; -1 when it did not exit normally
    std::string report;  // what the child wrote to its report descriptor
};

// Runs `body` in a forked child under the limit. The body writes what the parent should see to the
// descriptor it is given and returns the child's exit status. Nothing of the child's state comes back.
inline ChildResult InChild(rlim_t bytes, const std::function<int(int reportFd)>& body)
{
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Apply(bytes);
        const int status = body(fds[1]);
        close(fds[1]);
        _exit(status); // no exit handlers: the parent's state (and its leak check) stays the parent's
    }
    close(fds[1]);
    char buffer[4096];
    for (ssize_t n; pid > 0 && (n = read(fds[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            result.report.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

// Writes `text` whole to a report descriptor.
inline void Report(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}
}
