#include "decode/FrameFieldLengths.h"

#include "framework/WordArray.h"

namespace {
std::vector<BYTE> lowBytes(const CWordArray& frame)
{
    std::vector<BYTE> bytes(static_cast<std::size_t>(frame.GetSize()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(frame.GetData()[i]);
    return bytes;
}
}

int CFrameFieldLengths::GetIpHeaderLength(int) const
{
    return m_layout.GetNetwork() == CFrameLayout::Network::Ipv4 ? m_layout.IpHeaderLength() : 0;
}

int CFrameFieldLengths::GetIpOptionsLength(int) const
{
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

CStoredFrameLengths::CStoredFrameLengths(const CWordArray& frame)
    : m_bytes(lowBytes(frame)), m_lengths(m_bytes.data(), static_cast<int>(m_bytes.size()))
{
}
