#pragma once
// CPairTable: the counters of each pair of endpoints of one kind, found by a fixed-size binary key. A pass
// over a million frames is mostly lookups in these tables, so they are built for the cache: the index is a
// flat array of 8-byte slots (a 32-bit hash and the row), and the rows are small, without padding to the
// widest address, kept in chunks that never move (growing copies nothing).
//
// An endpoint is `Size` bytes: the address, then the port as it stands on the wire (big-endian), when the
// kind has ports. Compared as bytes this is the order of address, then port. A key is the lower endpoint (A),
// then the higher (B).
#include "framework/Types.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace stats_detail {

template <std::size_t Bytes>
std::uint32_t HashBytes(const BYTE* bytes)
{
    // Whole 8-byte words, then the tail in one word: the length is fixed, so the loops unroll.
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL;
    std::size_t i = 0;
    for (; i + 8 <= Bytes; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    }
    if constexpr (Bytes % 8 != 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, Bytes % 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    }
    hash *= 0xC4CEB9FE1A85EC53ULL;
    return static_cast<std::uint32_t>(hash >> 32);
}

// Rows in chunks of a fixed size: a row stays where it was added.
template <typename Row>
class CChunkedRows {
public:
    CChunkedRows() = default;
    CChunkedRows(const CChunkedRows& other) : m_size(other.m_size)
    {
        for (std::size_t first = 0; first < m_size; first += kMask + 1) {
            m_chunks.push_back(std::make_unique_for_overwrite<Row[]>(kMask + 1));
            const Row* from = other.m_chunks[first >> kShift].get();
            std::copy(from, from + std::min(kMask + 1, m_size - first), m_chunks.back().get());
        }
    }
    CChunkedRows& operator=(const CChunkedRows& other)
    {
        if (this != &other) {
            CChunkedRows copy(other);
            std::swap(m_chunks, copy.m_chunks);
            std::swap(m_size, copy.m_size);
        }
        return *this;
    }
    CChunkedRows(CChunkedRows&&) noexcept = default;
    CChunkedRows& operator=(CChunkedRows&&) noexcept = default;

    std::size_t size() const { return m_size; }
    Row& operator[](std::size_t i) { return m_chunks[i >> kShift][i & kMask]; }
    const Row& operator[](std::size_t i) const { return m_chunks[i >> kShift][i & kMask]; }
    Row& push_back()
    {
        if ((m_size & kMask) == 0)
            m_chunks.push_back(std::make_unique_for_overwrite<Row[]>(kMask + 1));
        Row& row = (*this)[m_size++];
        row = Row{};
        return row;
    }

private:
    static constexpr std::size_t kShift = 12;
    static constexpr std::size_t kMask = (std::size_t{1} << kShift) - 1;
    std::vector<std::unique_ptr<Row[]>> m_chunks;
    std::size_t m_size = 0;
};

// Rows by key through an open-addressing index of hashes and row numbers. `keyOf(row)` gives a row's key.
class CKeyIndex {
public:
    template <std::size_t KeyBytes, typename KeyOf>
    std::uint32_t FindOrAdd(const BYTE* key, std::uint32_t hash, std::uint32_t next, bool& added, KeyOf keyOf)
    {
        return Find(hash, next, added,
                    [&](std::uint32_t row) { return std::memcmp(keyOf(row), key, KeyBytes) == 0; });
    }

    // The row with `hash` for which isKey(row), after storing `next` for it if there was none.
    template <typename IsKey>
    std::uint32_t Find(std::uint32_t hash, std::uint32_t next, bool& added, IsKey isKey)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.row == kEmpty) {
                slot = {hash, next};
                ++m_count;
                added = true;
                return next;
            }
            if (slot.hash == hash && isKey(slot.row)) {
                added = false;
                return slot.row;
            }
        }
    }

    // Points the slot of the row with `hash` for which isKey(row) at `row` instead.
    template <typename IsKey>
    void Repoint(std::uint32_t hash, std::uint32_t row, IsKey isKey)
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask; m_slots[i].row != kEmpty; i = (i + 1) & mask)
            if (m_slots[i].hash == hash && isKey(m_slots[i].row)) {
                m_slots[i].row = row;
                return;
            }
    }

    // For a lookup soon: fetches the key's first slot into the cache.
    void PrefetchSlot(std::uint32_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
    }
    // The row of the first slot with `hash` (kEmpty: none), for fetching that row ahead of the lookup.
    std::uint32_t Candidate(std::uint32_t hash) const
    {
        if (m_slots.empty())
            return kEmpty;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.row == kEmpty || slot.hash == hash)
                return slot.row;
        }
    }

    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t row = kEmpty;
    };

    void Grow()
    {
        std::vector<Slot> grown(m_slots.empty() ? 256 : m_slots.size() * 2);
        const std::size_t mask = grown.size() - 1;
        for (const Slot& slot : m_slots) {
            if (slot.row == kEmpty)
                continue;
            std::size_t i = slot.hash & mask;
            while (grown[i].row != kEmpty)
                i = (i + 1) & mask;
            grown[i] = slot;
        }
        m_slots.swap(grown);
    }

    std::vector<Slot> m_slots; // a power of two in size, at most half full
    std::size_t m_count = 0;
};

template <std::size_t Size>
class CPairTable {
public:
    static constexpr std::size_t kEndpointBytes = Size;
    static constexpr std::size_t kKeyBytes = 2 * Size;

    struct Row {
        std::array<BYTE, kKeyBytes> key;
        std::uint32_t frames[2]; // A to B, B to A; a pass counts fewer frames than an int holds
        std::int32_t firstFrame;
        std::uint64_t bytes[2];
        std::int64_t firstUs;
        std::int64_t lastUs;
    };

    // A frame's key worked out ahead of its lookup, so that a batch of frames can fetch their slots and rows
    // while the others are worked on.
    struct Key {
        std::array<BYTE, kKeyBytes> bytes;
        std::uint32_t hash;
        bool fromB; // the frame goes from B to A
    };

    std::size_t size() const { return m_rows.size(); }
    const Row& operator[](std::size_t i) const { return m_rows[i]; }

    // The key of a frame from `src` to `dst` (endpoints of Size bytes).
    static void MakeKey(const BYTE* src, const BYTE* dst, Key& key)
    {
        key.fromB = std::memcmp(dst, src, Size) < 0;
        std::memcpy(key.bytes.data(), key.fromB ? dst : src, Size);
        std::memcpy(key.bytes.data() + Size, key.fromB ? src : dst, Size);
        key.hash = HashBytes<kKeyBytes>(key.bytes.data());
    }
    // The two steps of fetching ahead: the slot, then (once the slot is there) the row it names.
    void PrefetchSlot(const Key& key) const { m_index.PrefetchSlot(key.hash); }
    void PrefetchRow(const Key& key) const
    {
        const std::uint32_t row = m_index.Candidate(key.hash);
        if (row == CKeyIndex::kEmpty || row >= m_rows.size())
            return;
        const char* at = reinterpret_cast<const char*>(&m_rows[row]);
        __builtin_prefetch(at, 1);
        __builtin_prefetch(at + sizeof(Row) - 1, 1);
    }

    // Counts a frame of the key; `added` says whether the pair was new.
    void Add(const Key& key, int wireLength, int position, std::int64_t relUs, bool& added)
    {
        Count(FindRow(key, position, relUs, added), key, wireLength, relUs);
    }
    // The row of the key, added (with `added` set) when the pair is new.
    std::uint32_t FindRow(const Key& key, int position, std::int64_t relUs, bool& added)
    {
        const std::uint32_t next = static_cast<std::uint32_t>(m_rows.size());
        const std::uint32_t index = m_index.FindOrAdd<kKeyBytes>(
            key.bytes.data(), key.hash, next, added, [this](std::uint32_t row) { return m_rows[row].key.data(); });
        if (added)
            Start(m_rows.push_back(), key, position, relUs);
        return index;
    }
    // A new row for a pair that has one already (a TCP conversation opened again): the key finds it from now on.
    std::uint32_t Reopen(const Key& key, int position, std::int64_t relUs)
    {
        const std::uint32_t row = static_cast<std::uint32_t>(m_rows.size());
        Start(m_rows.push_back(), key, position, relUs);
        m_index.Repoint(key.hash, row, [&](std::uint32_t other) {
            return other != row && std::memcmp(m_rows[other].key.data(), key.bytes.data(), kKeyBytes) == 0;
        });
        return row;
    }
    // Counts a frame of the key in its row.
    void Count(std::uint32_t index, const Key& key, int wireLength, std::int64_t relUs)
    {
        Row& row = m_rows[index];
        const int direction = key.fromB ? 1 : 0;
        ++row.frames[direction];
        row.bytes[direction] += static_cast<std::uint64_t>(wireLength);
        row.firstUs = std::min(row.firstUs, relUs);
        row.lastUs = std::max(row.lastUs, relUs);
    }

private:
    static void Start(Row& row, const Key& key, int position, std::int64_t relUs)
    {
        row.key = key.bytes;
        row.firstFrame = position;
        row.firstUs = relUs;
        row.lastUs = relUs;
    }

    CChunkedRows<Row> m_rows;
    CKeyIndex m_index;
};

} // namespace stats_detail
