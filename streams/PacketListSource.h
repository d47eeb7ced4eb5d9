#pragma once
// CPacketListSource: a document's records as a frame source, by their position in the list.
#include "streams/FrameSource.h"

class CObList;

class CPacketListSource : public IFrameSource {
public:
    // `packets` holds CPacketObj records and must outlive this source; records appended later are seen.
    explicit CPacketListSource(const CObList& packets) : m_packets(packets) {}

    int GetFrameCount() const override;
    std::span<const BYTE> GetBytes(int position, std::vector<BYTE>& scratch) const override;
    // XXX: records keep only a time-of-day text so far; every frame reads as time 0 until they keep their full
    // capture time, so ACK round-trip times come out as 0 for documents.
    CFrameTime GetTime(int position) const override;

private:
    const CObList& m_packets;
};
