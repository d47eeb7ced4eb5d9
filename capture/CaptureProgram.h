#pragma once
// CCaptureProgram: one run of pacterra-capture, the only program that holds the capture rights. Started from
// an argument list, never through a shell, with nothing of ours open in it but its standard streams, in a
// process group of its own: a Ctrl+C in the terminal reaches only us, and we stop it. It cannot outlive the
// thread that started it (the parent-death signal, and the program itself ends when its reader goes). Never
// left as a zombie: Reap waits for it, and the destructor kills and reaps one still running.
#include "framework/String.h"

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

class CCaptureProgram {
public:
    static constexpr const char* kName = "pacterra-capture";

    // Where the window looks for the program: beside its own program file, then in the install prefix.
    static std::vector<CString> Places();
    // The first of `places` that is a file, or empty.
    static CString Find(const std::vector<CString>& places);
    // The reason a run cannot start when none of `places` holds the program.
    static CString NotFound(const std::vector<CString>& places);

    CCaptureProgram() = default;
    ~CCaptureProgram();
    CCaptureProgram(const CCaptureProgram&) = delete;
    CCaptureProgram& operator=(const CCaptureProgram&) = delete;

    // Runs `program` with `args`; on success the read ends of its standard output and error stream
    // (non-blocking, owned by the caller). False with the reason when it could not be run.
    bool Start(const CString& program, const std::vector<std::string>& args, int& outputFd, int& errorFd,
               CString& reason);
    // Any thread: sends the signal while the program has not been reaped.
    void Signal(int signal);
    // Waits until the program has ended, killing it once `killAt` passes; reaps it and returns its wait
    // status (-1 when it never ran).
    int Reap(std::chrono::steady_clock::time_point killAt);

private:
    std::mutex m_mutex;
    pid_t m_pid = 0;   // guarded by m_mutex; 0 once reaped
    int m_pidFd = -1;  // guarded; wakes a wait when the program ends
};
