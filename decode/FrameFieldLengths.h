#pragma once
// CFrameFieldLengths: the lengths of the field byte ranges read from one frame, whatever the packet number.
#include "decode/FieldLengths.h"
#include "decode/FrameLayout.h"

#include <vector>

class CWordArray;

class CFrameFieldLengths : public CFieldLengths {
public:
    CFrameFieldLengths(const BYTE* bytes, int length) : m_layout(CFrameReader(bytes, length)) {}

    int GetIpHeaderLength(int) const override;
    int GetIpOptionsLength(int) const override;
    int GetTcpOptionsLength(int) const override;
    int GetDataByteRange(int, int& first, int& last) const override;
    CFrameLayout GetFrameLayout(int) const override { return m_layout; }

private:
    CFrameLayout m_layout;
};

// The same over a stored frame, one element per byte, read from one byte copy of it.
class CStoredFrameLengths : public CFieldLengths {
public:
    explicit CStoredFrameLengths(const CWordArray& frame);
    CStoredFrameLengths(const CStoredFrameLengths&) = delete;
    CStoredFrameLengths& operator=(const CStoredFrameLengths&) = delete;

    int GetIpHeaderLength(int n) const override { return m_lengths.GetIpHeaderLength(n); }
    int GetIpOptionsLength(int n) const override { return m_lengths.GetIpOptionsLength(n); }
    int GetTcpOptionsLength(int n) const override { return m_lengths.GetTcpOptionsLength(n); }
    int GetDataByteRange(int n, int& first, int& last) const override { return m_lengths.GetDataByteRange(n, first, last); }
    CFrameLayout GetFrameLayout(int n) const override { return m_lengths.GetFrameLayout(n); }

private:
    std::vector<BYTE> m_bytes;
    CFrameFieldLengths m_lengths; // reads m_bytes
};
