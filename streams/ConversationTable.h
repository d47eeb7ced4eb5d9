#pragma once
// CConversationTable: the stream each conversation currently stands for, found by the key's hash in one flat
// array of small slots. The keys themselves stay with the streams: the caller says whether a stream is the
// key's, so a lookup touches one slot and the stream it needs anyway (a pass over a million frames is mostly
// these lookups).
#include <cstdint>
#include <vector>

class CConversationTable {
public:
    // The stream stored for the key with `hash` (the first stream s with hash and isKey(s)), after storing
    // `stream` for it if it had none; `added` says which.
    template <typename IsKey>
    int& FindOrAdd(std::uint64_t hash, int stream, bool& added, IsKey isKey)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.stream < 0) {
                slot = {hash, stream};
                ++m_count;
                added = true;
                return slot.stream;
            }
            if (slot.hash == hash && isKey(slot.stream)) {
                added = false;
                return slot.stream;
            }
        }
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::int32_t stream = -1; // -1: empty
    };

    void Grow()
    {
        // Not named `slots`: Qt's keyword macro would eat the name where Qt is included first.
        std::vector<Slot> grown(m_slots.empty() ? 1024 : m_slots.size() * 2);
        const std::size_t mask = grown.size() - 1;
        for (const Slot& slot : m_slots) {
            if (slot.stream < 0)
                continue;
            std::size_t i = slot.hash & mask;
            while (grown[i].stream >= 0)
                i = (i + 1) & mask;
            grown[i] = slot;
        }
        m_slots.swap(grown);
    }

    std::vector<Slot> m_slots; // a power of two in size, at most half full
    std::size_t m_count = 0;
};
