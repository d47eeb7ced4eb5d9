/*
 * RequestStop signals the hand-over before it stops the source, so a read this wakes finds the
 * stop already signalled.
 */
#include "capture/CaptureRun.h"

void CCaptureRun::RequestStop()
{
    m_handOver.SignalStop();
    m_pSource->Stop();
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
