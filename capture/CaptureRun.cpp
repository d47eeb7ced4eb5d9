#include "capture/CaptureRun.h"

void CCaptureRun::RequestStop()
{
    m_handOver.SignalStop();
    // On Linux a read on an idle interface does not return at the read time-out; breaking the loop wakes it.
    std::lock_guard lock(m_mutex);
    if (m_pHandle)
        pcap_breakloop(m_pHandle);
}

void CCaptureRun::SetHandle(pcap_t* handle)
{
    std::lock_guard lock(m_mutex);
    m_pHandle = handle;
}

void CCaptureRun::SetFailure(const CString& reason)
{
    std::lock_guard lock(m_mutex);
    m_strFailure = reason;
}

CString CCaptureRun::GetFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_strFailure;
}

void CCaptureRun::SetStats(DWORD received, DWORD dropped)
{
    std::lock_guard lock(m_mutex);
    m_bHaveStats = true;
    m_nReceived = received;
    m_nDropped = dropped;
}

bool CCaptureRun::GetStats(DWORD& received, DWORD& dropped) const
{
    std::lock_guard lock(m_mutex);
    received = m_nReceived;
    dropped = m_nDropped;
    return m_bHaveStats;
}
