#pragma once
// CConversationKey: a TCP or UDP conversation as a fixed-size binary value, the same for both directions:
// the two endpoints are stored in a fixed order (the lower address and port first).
#include "streams/TransportHeader.h"

#include <cstring>
#include <functional>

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

struct CConversationKeyHash {
    std::size_t operator()(const CConversationKey& key) const
    {
        // FNV-1a over the fields, which hold no padding that could differ between equal keys.
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        const auto mix = [&hash](const void* data, std::size_t size) {
            const auto* bytes = static_cast<const BYTE*>(data);
            for (std::size_t i = 0; i < size; ++i)
                hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
        };
        mix(&key.protocol, 1);
        mix(key.low.address.data(), key.addressLength);
        mix(&key.low.port, 2);
        mix(key.high.address.data(), key.addressLength);
        mix(&key.high.port, 2);
        return static_cast<std::size_t>(hash);
    }
};
