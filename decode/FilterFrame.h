#pragma once
// CFilterFrame: one frame as the display filter sees it: its bytes through the bounds-checked reader, the
// layout of its headers worked out once, its packet number and wire length, and where each protocol layer
// begins. The fields find their header through FindLayer, so a new way to reach a header (another network
// layer, a tag in front of it) is one more case there, not a change to every field.
// The stream fields read the frame's entry in a stream analysis, when the frame has one: a filter run
// before the frames are stored (at capture time) has none, and those fields are absent there.
#include "decode/FrameLayout.h"
#include "decode/FrameReader.h"

#include <optional>
#include <string_view>

class CFilterFrame;
class CStreamAnalysis;

// What colours the frames' rows, for the field frame.coloring_rule.name: the rule a frame matches (-1: none)
// and that rule's name.
class IFrameColoring {
public:
    virtual ~IFrameColoring() = default;
    virtual int RuleOf(const CFilterFrame& frame) const = 0;
    virtual std::string_view RuleName(int rule) const = 0;
};

enum class FilterLayer { Frame, Eth, Vlan, Arp, Ip, Ipv6, Tcp, Udp, Icmp, Icmpv6 };

class CFilterFrame {
public:
    // `captured` bytes exist at `bytes`; `capturedTotal` is the frame's whole captured length when `bytes`
    // holds only its first part.
    CFilterFrame(const BYTE* bytes, int captured, int number, int wireLength, int capturedTotal = -1)
        : m_reader(bytes, captured), m_layout(m_reader), m_nNumber(number), m_nWireLength(wireLength),
          m_nCapturedLength(capturedTotal >= 0 ? capturedTotal : m_reader.GetLength())
    {
    }

    const CFrameReader& Reader() const { return m_reader; }
    const CFrameLayout& Layout() const { return m_layout; }
    int GetNumber() const { return m_nNumber; }
    int GetWireLength() const { return m_nWireLength; }
    int GetCapturedLength() const { return m_nCapturedLength; }

    // The analysis that holds this frame at `position` (null: none).
    void SetStreamAnalysis(const CStreamAnalysis* analysis, int position)
    {
        m_pStreams = analysis;
        m_nPosition = position;
    }
    const CStreamAnalysis* GetStreamAnalysis() const { return m_pStreams; }
    // The colouring rules whose first match frame.coloring_rule.name reads (null: the field is absent).
    void SetColoring(const IFrameColoring* coloring) { m_pColoring = coloring; }
    const IFrameColoring* GetColoring() const { return m_pColoring; }
    int GetPosition() const { return m_nPosition; }

    // The offset of the layer's first byte, or none when the frame does not carry it (at least one byte of
    // a header must be captured for its layer to be there).
    std::optional<int> FindLayer(FilterLayer layer) const
    {
        using Network = CFrameLayout::Network;
        using Transport = CFrameLayout::Transport;
        switch (layer) {
        case FilterLayer::Frame: return 0;
        case FilterLayer::Eth: return m_reader.GetLength() > 0 ? std::optional<int>(0) : std::nullopt;
        case FilterLayer::Vlan:
            return m_layout.VlanTagCount() > 0 ? std::optional<int>(CFrameLayout::VlanTagOffset(0)) : std::nullopt;
        case FilterLayer::Arp: return AtNetwork(Network::Arp);
        case FilterLayer::Ip: return AtNetwork(Network::Ipv4);
        case FilterLayer::Ipv6: return AtNetwork(Network::Ipv6);
        case FilterLayer::Tcp: return AtTransport(Transport::Tcp);
        case FilterLayer::Udp: return AtTransport(Transport::Udp);
        case FilterLayer::Icmp: return AtTransport(Transport::Icmp);
        case FilterLayer::Icmpv6: return AtTransport(Transport::Icmpv6);
        }
        return std::nullopt;
    }

private:
    std::optional<int> AtNetwork(CFrameLayout::Network network) const
    {
        return m_layout.GetNetwork() == network ? std::optional<int>(m_layout.NetworkOffset()) : std::nullopt;
    }
    std::optional<int> AtTransport(CFrameLayout::Transport transport) const
    {
        return m_layout.GetTransport() == transport ? std::optional<int>(m_layout.TransportOffset()) : std::nullopt;
    }

    CFrameReader m_reader;
    CFrameLayout m_layout;
    int m_nNumber;
    int m_nWireLength;
    int m_nCapturedLength;
    const CStreamAnalysis* m_pStreams = nullptr;
    int m_nPosition = -1;
    const IFrameColoring* m_pColoring = nullptr;
};
