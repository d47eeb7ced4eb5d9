#include "capture/CaptureSource.h"

#include "capture/CaptureDevice.h"
#include "capture/CaptureProgram.h"
#include "capture/ProgramStream.h"

#include <signal.h>
#include <sys/wait.h>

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
    : m_strDevice(std::move(device)), m_strKernelFilter(std::move(kernelFilter)), m_places(std::move(places)),
      m_nStopWaitMs(stopWaitMs)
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
        const CString program = CCaptureProgram::Find(m_places);
        if (program.IsEmpty()) {
            reason = CCaptureProgram::NotFound(m_places);
            return nullptr;
        }
        auto started = std::make_unique<CCaptureProgram>();
        int outputFd = -1;
        int errorFd = -1;
        if (!started->Start(program, Arguments(), outputFd, errorFd, reason))
            return nullptr;
        m_pProgram = std::move(started);
        m_pStream = std::make_unique<CProgramStream>(outputFd, errorFd);
        // The program gives its counters about once a second while it runs, and once more at its end.
        m_pStream->SetCountersHandler([this](DWORD received, DWORD dropped) { SetStats(received, dropped); });
    }
    // Waits for the stream's header: the program writes it once the device is open, or ends with its reason.
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    FILE* file = m_pStream->OpenFile();
    pcap_t* handle = file ? pcap_fopen_offline(file, errbuf) : nullptr;
    std::string notEthernet;
    if (handle && !CaptureDevice::IsEthernet(handle, m_strDevice.str(), notEthernet)) {
        reason = CString(notEthernet);
        pcap_close(handle);
        handle = nullptr;
        file = nullptr;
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
        // Ended by itself, or the stream broke: the program ends as after a stop.
        killAt = std::chrono::steady_clock::now();
        m_pProgram->Signal(SIGTERM);
    }
    killAt += std::chrono::milliseconds(m_nStopWaitMs);
    if (handle)
        pcap_close(handle);
    // Read to the end, so that a program blocked on a full pipe gets to its end.
    m_pStream->ReadToEnd(killAt, [this] { m_pProgram->Signal(SIGKILL); });
    const int status = m_pProgram->Reap(killAt);
    if (!stopped)
        reason = EndReason(status);
}

CString CProgramSource::EndReason(int waitStatus) const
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
}
