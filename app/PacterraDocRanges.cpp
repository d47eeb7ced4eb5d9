// The field byte ranges of CPacterraDoc. The rules live in decode/; the document only finds the packet.
#include "app/PacterraDoc.h"

#include "app/PacketObj.h"
#include "decode/FieldByteRange.h"
#include "decode/FrameFieldLengths.h"

#include <memory>

namespace {
// Looks the number up through the document's index. A number it does not hold gives an empty view,
// so the callers below need no null check of their own.
CByteView frameOf(const CPacterraDoc& doc, int number)
{
    const CPacketObj* packet = doc.FindPacket(number);
    return packet ? packet->GetBytes() : CByteView();
}

// Answers for the number asked, from one layout of that packet's bytes however many lengths a range needs.
class CDocLengths : public CFieldLengths {
public:
    explicit CDocLengths(const CPacterraDoc& doc) : m_doc(doc) {}
    int GetIpHeaderLength(int number) const override { return Of(number).GetIpHeaderLength(number); }
    int GetIpOptionsLength(int number) const override { return Of(number).GetIpOptionsLength(number); }
    int GetTcpOptionsLength(int number) const override { return Of(number).GetTcpOptionsLength(number); }
    int GetDataByteRange(int number, int& first, int& last) const override
    {
        return Of(number).GetDataByteRange(number, first, last);
    }
    CFrameLayout GetFrameLayout(int number) const override { return Of(number).GetFrameLayout(number); }

private:
    // Keeps the layout of the last number asked: asking for 5, 5 and then 7 builds two. The
    // reference holds only until a call with another number replaces the layout.
    const CFieldLengths& Of(int number) const
    {
        // The null test matters for a packet numbered 0, which would match the initial m_number
        // before there is a layout.
        if (!m_lengths || m_number != number) {
            // Built before the number is noted, so if this throws the old number and layout still
            // match.
            m_lengths = std::make_unique<CFrameFieldLengths>(frameOf(m_doc, number));
            m_number = number;
        }
        return *m_lengths;
    }

    const CPacterraDoc& m_doc;
    // Mutable because the const getters fill the cache; nothing locks it.
    mutable int m_number = 0;
    mutable std::unique_ptr<CFrameFieldLengths> m_lengths;
};
}

bool CPacterraDoc::GetFieldByteRange(const CString& top, const CString& parent, const CString& item, int& first,
                                     int& last) const
{
    // The temporary lasts for this one call, so no layout outlives a change to the records. The ::
    // reaches the free function, which this member's name hides.
    return ::GetFieldByteRange(CDocLengths(*this), top, parent, item, first, last);
}

int CPacterraDoc::GetIpHeaderLength(int number) const
{
    return CFrameFieldLengths(frameOf(*this, number)).GetIpHeaderLength(number);
}

int CPacterraDoc::GetIpOptionsLength(int number) const
{
    return CFrameFieldLengths(frameOf(*this, number)).GetIpOptionsLength(number);
}

int CPacterraDoc::GetTcpOptionsLength(int number) const
{
    return CFrameFieldLengths(frameOf(*this, number)).GetTcpOptionsLength(number);
}

int CPacterraDoc::GetDataByteRange(int number, int& first, int& last) const
{
    return CFrameFieldLengths(frameOf(*this, number)).GetDataByteRange(number, first, last);
}
