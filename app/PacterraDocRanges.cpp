// The field byte ranges of CPacterraDoc. The rules live in decode/; the document only fetches the packet.
#include "app/PacterraDoc.h"

#include "decode/FieldByteRange.h"
#include "decode/FrameFieldLengths.h"

#include <vector>

namespace {
// The packet's bytes: the low byte of every element; empty when the document has no such packet.
std::vector<BYTE> fetch(const CPacterraDoc& doc, int number)
{
    CWordArray data;
    doc.GetPacketData(number, &data);
    std::vector<BYTE> bytes(static_cast<std::size_t>(data.GetSize()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(data.GetData()[i]);
    return bytes;
}

CFrameFieldLengths lengthsOf(const std::vector<BYTE>& bytes)
{
    return CFrameFieldLengths(bytes.data(), static_cast<int>(bytes.size()));
}

// Asks the document itself, so that every length is looked up afresh.
class CDocLengths : public CFieldLengths {
public:
    explicit CDocLengths(const CPacterraDoc& doc) : m_doc(doc) {}
    int GetIpHeaderLength(int number) const override { return m_doc.GetIpHeaderLength(number); }
    int GetIpOptionsLength(int number) const override { return m_doc.GetIpOptionsLength(number); }
    int GetTcpOptionsLength(int number) const override { return m_doc.GetTcpOptionsLength(number); }
    int GetDataByteRange(int number, int& first, int& last) const override
    {
        return m_doc.GetDataByteRange(number, first, last);
    }
    CFrameLayout GetFrameLayout(int number) const override
    {
        const auto bytes = fetch(m_doc, number);
        return CFrameLayout(CFrameReader(bytes.data(), static_cast<int>(bytes.size())));
    }

private:
    const CPacterraDoc& m_doc;
};
}

bool CPacterraDoc::GetFieldByteRange(const CString& top, const CString& parent, const CString& item, int& first,
                                     int& last) const
{
    return ::GetFieldByteRange(CDocLengths(*this), top, parent, item, first, last);
}

int CPacterraDoc::GetIpHeaderLength(int number) const
{
    const auto bytes = fetch(*this, number);
    return lengthsOf(bytes).GetIpHeaderLength(number);
}

int CPacterraDoc::GetIpOptionsLength(int number) const
{
    const auto bytes = fetch(*this, number);
    return lengthsOf(bytes).GetIpOptionsLength(number);
}

int CPacterraDoc::GetTcpOptionsLength(int number) const
{
    const auto bytes = fetch(*this, number);
    return lengthsOf(bytes).GetTcpOptionsLength(number);
}

int CPacterraDoc::GetDataByteRange(int number, int& first, int& last) const
{
    const auto bytes = fetch(*this, number);
    return lengthsOf(bytes).GetDataByteRange(number, first, last);
}
