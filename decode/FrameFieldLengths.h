#pragma once
// CFrameFieldLengths: the lengths of the field byte ranges read from one frame, whatever the packet number.
#include "decode/FieldLengths.h"
#include "decode/FrameLayout.h"

#include "framework/ByteView.h"

class CFrameFieldLengths : public CFieldLengths {
public:
    CFrameFieldLengths(const BYTE* bytes, int length) : m_layout(CFrameReader(bytes, length)) {}
    explicit CFrameFieldLengths(CByteView frame) : CFrameFieldLengths(frame.data(), static_cast<int>(frame.size())) {}

    int GetIpHeaderLength(int) const override;
    int GetIpOptionsLength(int) const override;
    int GetTcpOptionsLength(int) const override;
    int GetDataByteRange(int, int& first, int& last) const override;
    CFrameLayout GetFrameLayout(int) const override { return m_layout; }

private:
    CFrameLayout m_layout;
};
