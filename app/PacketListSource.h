#pragma once
// CPacketListSource: a document's records as a frame source, by their position in the list.
#include "streams/FrameSource.h"

class CObList;
class CPacketObj;

class CPacketListSource : public IFrameSource {
public:
    // `packets` holds CPacketObj records and must outlive this source; records appended later are seen.
    explicit CPacketListSource(const CObList& packets) : m_packets(&packets) {}
    // The records of `packets` as they are now, for a reader on another thread while a capture appends to the
    // list (which may move its storage); the records themselves must outlive this source.
    static CPacketListSource Snapshot(const CObList& packets);

    int GetFrameCount() const override;
    std::span<const BYTE> GetBytes(int position, std::vector<BYTE>& scratch) const override;
    // The record's full capture time; a ".cap" record knows only its time of day, taken on day 0 (enough for
    // the differences the passes work out, except across midnight).
    CFrameTime GetTime(int position) const override;
    int GetWireLength(int position) const override;
    int GetNumber(int position) const override;

private:
    CPacketListSource() = default;
    const CPacketObj* At(int position) const;

    const CObList* m_packets = nullptr; // or the snapshot
    std::vector<const CPacketObj*> m_snapshot;
};
