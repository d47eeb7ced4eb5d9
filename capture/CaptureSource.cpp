#include "capture/CaptureSource.h"

#include "capture/CaptureDevice.h"
#include "capture/CaptureProgram.h"
#include "capture/ProgramStream.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool CCaptureSource::GetStats(DWORD& received, DWORD& dropped) const
{
    std::lock_guard lock(m_mutex);
    received = m_nReceived;
    dropped = m_nDropped;
    return m_bHaveStats;
}

void CCaptureSource::SetStats(DWORD received, DWORD dropped)
{
    std::lock_guard lock(m_mutex);
    m_bHaveStats = true;
    m_nReceived = received;
    m_nDropped = dropped;
}

// ---- The device ----

pcap_t* CDeviceSource::Open(CString& reason)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_bStopped)
            return nullptr;
    }
    std::string why;
    pcap_t* handle = CaptureDevice::Open(m_strDevice.str(), CaptureDevice::COptions(), why);
    if (handle && !m_strKernelFilter.IsEmpty() && !CaptureDevice::SetFilter(handle, m_strKernelFilter.str(), why)) {
        pcap_close(handle);
        handle = nullptr;
    }
    if (!handle)
        reason = CString(why);
    std::lock_guard lock(m_mutex);
    m_pHandle = handle;
    if (handle && m_bStopped)
        pcap_breakloop(handle);
    return handle;
}

void CDeviceSource::Close(CString&)
{
    UpdateStats(); // the run's last counters
    pcap_t* handle;
    {
        std::lock_guard lock(m_mutex);
        handle = m_pHandle;
        m_pHandle = nullptr;
    }
    pcap_close(handle);
}

void CDeviceSource::UpdateStats()
{
    pcap_t* handle;
    {
        std::lock_guard lock(m_mutex);
        handle = m_pHandle;
    }
    // The handle is the capture thread's own: only Close, on this thread, takes it away.
    pcap_stat stats{};
    if (handle && pcap_stats(handle, &stats) == 0)
        SetStats(stats.ps_recv, stats.ps_drop);
}

void CDeviceSource::Stop()
{
    // On Linux a read on an idle interface does not return at the read time-out; breaking the loop wakes it.
    std::lock_guard lock(m_mutex);
    m_bStopped = true;
    if (m_pHandle)
        pcap_breakloop(m_pHandle);
}

// ---- The capture program's stream ----

CProgramSource::CProgramSource(CString device, CString kernelFilter, std::vector<CString> places, int stopWaitMs)
    : m_strDevice(std::move(device)), m_strKernelFilter(std::move(kernelFilter)), m_nStopWaitMs(stopWaitMs),
      m_places(std::move(places))
{
}

std::vector<std::string> CProgramSource::Arguments() const
{
    const CaptureDevice::COptions options;
    std::vector<std::string> args{"--device", m_strDevice.str(),
                                  "--snaplen", std::to_string(options.snapshotLength),
                                  "--buffer", std::to_string(options.bufferSize),
                                  "--promiscuous", options.promiscuous ? "on" : "off"};
    if (!m_strKernelFilter.IsEmpty()) {
        args.push_back("--bpf");
        args.push_back(m_strKernelFilter.str());
    }
    return args;
}

CProgramSource::~CProgramSource() = default;

bool CProgramSource::StartProgram(const CString& program, const std::vector<std::string>& args, CString& reason,
                                  int& outputFd, int& errorFd)
{
    auto started = std::make_unique<CCaptureProgram>();
    if (!started->Start(program, args, outputFd, errorFd, reason))
        return false;
    m_pProgram = std::move(started);
    return true;
}

bool CProgramSource::StartStream(CString& reason, int& outputFd, int& errorFd)
{
    const CString program = CCaptureProgram::Find(m_places);
    if (program.IsEmpty()) {
        reason = CCaptureProgram::NotFound(m_places);
        return false;
    }
    return StartProgram(program, Arguments(), reason, outputFd, errorFd);
}

void CProgramSource::SetUpStream(CProgramStream& stream)
{
    // The program gives its counters about once a second while it runs, and once more at its end.
    stream.SetCountersHandler([this](DWORD received, DWORD dropped) { SetStats(received, dropped); });
}

bool CProgramSource::CheckOpened(pcap_t* handle, CString& reason)
{
    std::string notEthernet;
    if (CaptureDevice::IsEthernet(handle, m_strDevice.str(), notEthernet))
        return true;
    reason = CString(notEthernet);
    return false;
}

pcap_t* CProgramSource::Open(CString& reason)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_bStopped)
            return nullptr;
        // A filter that cannot compile ends the run with libpcap's text, as on the direct path, and
        // starts no program.
        if (!m_strKernelFilter.IsEmpty()) {
            if (const std::string error = CaptureDevice::CheckFilter(m_strKernelFilter.str()); !error.empty()) {
                reason = CString(error);
                return nullptr;
            }
        }
        int outputFd = -1;
        int errorFd = -1;
        if (!StartStream(reason, outputFd, errorFd))
            return nullptr;
        m_pStream = std::make_unique<CProgramStream>(outputFd, errorFd);
        SetUpStream(*m_pStream);
    }
    // Waits for the stream's header: the program writes it once the device is open, or ends with its reason.
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    FILE* file = m_pStream->OpenFile();
    pcap_t* handle = file ? pcap_fopen_offline(file, errbuf) : nullptr;
    if (file && !handle) {
        std::lock_guard lock(m_mutex);
        if (!m_bStopped && !m_pProgram)
            reason = CString(errbuf); // a pipe's stream that is no capture: the library says why
    }
    if (handle && !CheckOpened(handle, reason)) {
        pcap_close(handle);
        handle = nullptr;
        file = nullptr;
        if (m_pProgram)
            m_pProgram->Signal(SIGTERM);
    }
    if (!handle) {
        if (file)
            fclose(file);
        const CString own = reason;
        Close(reason);
        if (!own.IsEmpty())
            reason = own;
        std::lock_guard lock(m_mutex);
        if (m_bStopped)
            reason.Empty();
        return nullptr;
    }
    m_pStream->SetSwapped(pcap_is_swapped(handle) != 0);
    std::lock_guard lock(m_mutex);
    m_pHandle = handle;
    return handle;
}

int CProgramSource::Ready(int room)
{
    return m_pStream->WaitForRecords(room);
}

bool CProgramSource::AtEnd() const
{
    return m_pStream->AtEnd();
}

void CProgramSource::Close(CString& reason)
{
    pcap_t* handle;
    bool stopped;
    std::chrono::steady_clock::time_point killAt;
    {
        std::lock_guard lock(m_mutex);
        handle = m_pHandle;
        m_pHandle = nullptr;
        stopped = m_bStopped;
        killAt = m_stopTime;
    }
    if (!stopped) {
        // Ended by itself, or the stream broke: the program ends as after a stop. One that closed its output is
        // ending already, and its own exit status says why (ssh's would become that of the signal).
        killAt = std::chrono::steady_clock::now();
        if (m_pProgram && !(m_pStream && m_pStream->HasOutputEnded()))
            m_pProgram->Signal(SIGTERM);
    }
    killAt += std::chrono::milliseconds(m_nStopWaitMs);
    if (handle)
        pcap_close(handle);
    int status = -1;
    if (m_pProgram) {
        // Read to the end, so that a program blocked on a full pipe gets to its end.
        m_pStream->ReadToEnd(killAt, [this] { m_pProgram->Signal(SIGKILL); });
        status = m_pProgram->Reap(killAt);
    }
    if (!stopped)
        reason = EndReason(status, reason);
}

CString CProgramSource::EndReason(int waitStatus, const CString&) const
{
    const std::string given = m_pStream->GetReason();
    if (!given.empty())
        return CString(given);
    CString reason;
    if (WIFSIGNALED(waitStatus))
        reason.Format("the capture program ended by signal %d", WTERMSIG(waitStatus));
    else
        reason.Format("the capture program ended with exit status %d", WEXITSTATUS(waitStatus));
    return reason;
}

void CProgramSource::Stop()
{
    std::lock_guard lock(m_mutex);
    if (!m_bStopped)
        m_stopTime = std::chrono::steady_clock::now();
    m_bStopped = true;
    if (m_pProgram)
        m_pProgram->Signal(SIGTERM);
    if (m_pStream)
        m_pStream->Wake();
}

void CProgramSource::UpdateStats()
{
    // While frames keep coming the reads never wait, so nothing else looks at the error stream: a program
    // whose error pipe filled up would stop.
    m_pStream->TakeErrors();
}

void CProgramSource::Abandon()
{
    std::lock_guard lock(m_mutex);
    if (m_pProgram)
        m_pProgram->Signal(SIGKILL);
    else if (m_pStream)
        m_pStream->Wake();
}

// ---- A stream from another program ----

bool CPipeSource::IsPipeName(const CString& name)
{
    return name == "-" || name.Find('/') >= 0;
}

bool CPipeSource::StartStream(CString& reason, int& outputFd, int& errorFd)
{
    errorFd = -1;
    const bool standardInput = m_strDevice == "-";
    const std::string name = standardInput ? std::string("standard input") : m_strDevice.str();
    // Never waits here: a FIFO without a writer yet opens at once, and anything that is not a stream is
    // refused before a read could wait on it.
    const int fd = standardInput ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                                 : open(m_strDevice.GetString(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = CString(name + ": " + std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode) || S_ISSOCK(info.st_mode))) {
        close(fd);
        reason = CString(name + " is not a pipe, FIFO or capture file");
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_bFifo = !standardInput && S_ISFIFO(info.st_mode);
    outputFd = fd;
    return true;
}

void CPipeSource::SetUpStream(CProgramStream& stream)
{
    if (m_bFifo)
        stream.SetAwaitWriter();
}

bool CPipeSource::CheckOpened(pcap_t* handle, CString& reason)
{
    if (!CProgramSource::CheckOpened(handle, reason))
        return false;
    if (m_strKernelFilter.IsEmpty())
        return true;
    // Compiled for the stream's own link type and snapshot length; the library applies it to every record
    // it reads from the stream, as pcap_offline_filter would.
    pcap_t* dead = pcap_open_dead(pcap_datalink(handle), pcap_snapshot(handle));
    bpf_program program{};
    bool ok = dead && pcap_compile(dead, &program, m_strKernelFilter.GetString(), 1, PCAP_NETMASK_UNKNOWN) == 0;
    if (!ok)
        reason = dead ? CString(pcap_geterr(dead)) : CString("the filter could not be compiled");
    else if (!(ok = pcap_setfilter(handle, &program) == 0))
        reason = CString(pcap_geterr(handle));
    if (dead) {
        pcap_freecode(&program);
        pcap_close(dead);
    }
    return ok;
}

CString CPipeSource::EndReason(int, const CString& readError) const
{
    // The stream's end is the run's: no reason. A record the library refused is one.
    return readError;
}
