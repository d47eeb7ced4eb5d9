#include "packetlist/PacketArrival.h"

#include "app/PacterraDoc.h"
#include "decode/CaptureFilter.h"
#include "framework/MessageBox.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <ctime>

void CArrivalHost::ShowBufferFull()
{
    AfxMessageBox(CPacketArrival::kBufferFull, MB_ICONINFORMATION);
}

CString CPacketArrival::TimeText(long seconds, long microseconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    CString text;
    text.Format("%s,%.3ld ", clock, microseconds);
    return text;
}

int CPacketArrival::GetBufferUsage() const
{
    const std::int64_t capacity = (static_cast<std::int64_t>(m_nBufferSize) + 1) * 1000000;
    return static_cast<int>(std::min<std::int64_t>(m_nBufferBytes * 100 / capacity, 100));
}

CPacketArrival::Outcome CPacketArrival::OnPacketArrived(const pcap_pkthdr* header, const BYTE* data)
{
    if (GetBufferUsage() >= 100) {
        m_pHost->StopCapture();
        m_pHost->SetFilteredCount(m_nFiltered);
        m_pHost->ShowBufferFull();
        return BufferFull;
    }
    const int caplen = static_cast<int>(header->caplen);
    const CCaptureFilter& filter = m_pHost->GetCaptureFilter();
    if (filter.IsProtocolFiltered(data, caplen) || filter.IsPortFiltered(data, caplen)) {
        m_pHost->SetFilteredCount(++m_nFiltered);
        return Filtered;
    }
    m_pHost->SetCapturedCount(++m_nCaptured);
    const int number = m_pHost->GetRowCount() + 1;
    // The record keeps the wire length; only the captured bytes exist to be stored.
    const CString time = TimeText(header->ts.tv_sec, header->ts.tv_usec);
    const int length = static_cast<int>(header->len);
    const bool stored = m_pDoc->AddPacket(number, data, length, time, caplen);
    m_nBufferBytes += header->len;
    m_pHost->AppendRow(number, stored, time, length);
    m_pHost->SetBufferUsage(GetBufferUsage());
    return Captured;
}
