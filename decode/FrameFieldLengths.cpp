/*
 * Answers length questions from a layout worked out once at construction, so the packet number is
 * ignored and no call reads the frame again.
 */
#include "decode/FrameFieldLengths.h"

int CFrameFieldLengths::GetIpHeaderLength(int) const
{
    return m_layout.GetNetwork() == CFrameLayout::Network::Ipv4 ? m_layout.IpHeaderLength() : 0;
}

int CFrameFieldLengths::GetIpOptionsLength(int) const
{
    // An IHL of 6 gives 24 - 20 = 4 bytes of options.
    return m_layout.HasIpHeaderLength() ? m_layout.IpHeaderLength() - frame::kIpFixedLength : 0;
}

int CFrameFieldLengths::GetTcpOptionsLength(int) const
{
    return m_layout.HasTcpHeaderLength() ? m_layout.TcpHeaderLength() - frame::kTcpFixedLength : 0;
}

int CFrameFieldLengths::GetDataByteRange(int, int& first, int& last) const
{
    first = last = 0;
    const int length = m_layout.PayloadLength();
    if (length <= 0)
        return 0;
    first = m_layout.PayloadOffset();
    last = first + length - 1;
    return length;
}
