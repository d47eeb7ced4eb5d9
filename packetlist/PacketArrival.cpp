/*
 * Takes each frame through one function that leaves at the first test it fails, so a refused or
 * filtered frame gets no number, no row and no share of the buffer. Accepted frames go to the sink
 * when one is set, otherwise to the document, and the host is told the result. The byte total that
 * an accepted frame adds to is what the limit test reads for the next one.
 */
#include "packetlist/PacketArrival.h"

#include "app/PacterraDoc.h"
#include "decode/CaptureFilter.h"
#include "formats/TimeText.h"
#include "framework/MessageBox.h"

#include <pcap/pcap.h>

#include <algorithm>

void CArrivalHost::ShowBufferFull()
{
    AfxMessageBox(CPacketArrival::kBufferFull, MB_ICONINFORMATION);
}

CString CPacketArrival::TimeText(long seconds, long microseconds)
{
    return FormatTimeText(seconds, microseconds);
}

int CPacketArrival::GetBufferUsage() const
{
    if (!m_bBufferLimited)
        return 0;
    // With setting 0 the capacity is 1 000 000 bytes, so 250 000 bytes read as 25. Multiplying
    // before dividing keeps the percentage from truncating to 0, and the cap covers a last frame
    // that overshoots.
    const std::int64_t capacity = (static_cast<std::int64_t>(m_nBufferSize) + 1) * 1000000;
    return static_cast<int>(std::min<std::int64_t>(m_nBufferBytes * 100 / capacity, 100));
}

CPacketArrival::Outcome CPacketArrival::OnPacketArrived(const pcap_pkthdr* header, const BYTE* data)
{
    // Tests the bytes already accepted: the frame that crosses the limit is kept, and the one
    // after it is dropped.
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
    // Read before AppendRow adds the row, or the number would be one too high.
    const int number = m_pHost->GetRowCount() + 1;
    // The record keeps the wire length; only the captured bytes exist to be stored.
    const CString time = TimeText(header->ts.tv_sec, header->ts.tv_usec);
    const int length = static_cast<int>(header->len);
    // Microseconds times 1000: 999 999 becomes 999 999 000, which still fits 32 bits.
    const CTimeStamp stamp{header->ts.tv_sec, static_cast<std::uint32_t>(header->ts.tv_usec) * 1000};
    const bool stored = m_frameSink ? m_frameSink(header, data)
                                    : m_pDoc->AddPacket(number, data, length, time, caplen, stamp);
    m_nBufferBytes += header->len;
    m_pHost->AppendRow(number, stored, time, length);
    m_pHost->SetBufferUsage(GetBufferUsage());
    return Captured;
}
