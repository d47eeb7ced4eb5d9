#pragma once
// CConversationKey: a TCP or UDP conversation as a fixed-size binary value, the same for both directions:
// the two endpoints are stored in a fixed order (the lower address and port first).
#include "streams/TransportHeader.h"

#include <cstring>
#include <cstdint>
#include <type_traits>

struct CEndpoint {
    CAddress address{};
    WORD port = 0;

    friend bool operator==(const CEndpoint&, const CEndpoint&) = default;
    friend auto operator<=>(const CEndpoint&, const CEndpoint&) = default;
};

struct CConversationKey {
    BYTE protocol = 0;
    BYTE addressLength = 0;
    CEndpoint low;
    CEndpoint high;

    // The key of the header's conversation; `swapped` says whether the sender is the high endpoint.
    static CConversationKey Of(const CTransportHeader& header, bool& swapped)
    {
        CConversationKey key;
        key.protocol = header.protocol;
        key.addressLength = header.addressLength;
        const CEndpoint src{header.src, header.srcPort};
        const CEndpoint dst{header.dst, header.dstPort};
        swapped = dst < src;
        key.low = swapped ? dst : src;
        key.high = swapped ? src : dst;
        return key;
    }

    friend bool operator==(const CConversationKey&, const CConversationKey&) = default;
};

// Every byte of a key is a field (the unused address bytes of IPv4 are 0), so a key hashes as its bytes.
static_assert(sizeof(CConversationKey) == 38 && std::has_unique_object_representations_v<CConversationKey>);

struct CConversationKeyHash {
    std::size_t operator()(const CConversationKey& key) const
    {
        std::uint64_t words[5] = {};
        std::memcpy(words, &key, sizeof key);
        std::uint64_t hash = 0x9E3779B97F4A7C15ULL;
        for (std::uint64_t word : words) {
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
            hash ^= hash >> 32;
        }
        return static_cast<std::size_t>(hash);
    }
};
