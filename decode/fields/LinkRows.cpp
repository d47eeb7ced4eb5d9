// The frame itself, Ethernet and the VLAN tags. Ethernet is read from byte 0, a tag's fields from the two
// bytes after its EtherType (the first tag's, for the filter; the item's own tag, for its bytes).
#include "decode/fields/FieldReaders.h"

#include <algorithm>

using namespace fieldrows;
using namespace frame;

namespace {
Value frameNumber(const CFilterFrame& f, int) { return static_cast<std::uint64_t>(std::max(f.GetNumber(), 0)); }
Value wireLength(const CFilterFrame& f, int) { return static_cast<std::uint64_t>(std::max(f.GetWireLength(), 0)); }
Value capturedLength(const CFilterFrame& f, int) { return static_cast<std::uint64_t>(f.GetCapturedLength()); }

// The tag control word's bits of the second tag, when the frame has two or more.
template <unsigned Mask, int Shift>
Value secondTagBits(const CFilterFrame& f, int base)
{
    return f.Layout().VlanTagCount() > 1 ? u16<kVlanTagLength, Mask, Shift>(f, base) : std::nullopt;
}

const CFieldRow kRows[] = {
    {"frame", L::Frame, K::Protocol, 0, present, nullptr, "every frame", nullptr, nullptr, 0, 0, kBytes},
    {"frame.number", L::Frame, K::Number, kInt, frameNumber, nullptr, "the packet number (the ID column)", nullptr,
     nullptr, 0, 0, kBytes},
    {"frame.len", L::Frame, K::Number, kInt, wireLength, nullptr, "the length on the wire", nullptr, nullptr, 0, 0,
     kBytes},
    {"frame.cap_len", L::Frame, K::Number, kInt, capturedLength, nullptr, "the number of bytes captured", nullptr,
     nullptr, 0, 0, kBytes},

    {"eth", L::Eth, K::Protocol, 0, present, nullptr, "an Ethernet frame (every frame with a byte)", "",
     "Ethernet Header", 0, 0, kBytes},
    {"eth.src", L::Eth, K::Mac, k48, mac<kSrcMac>, nullptr, "the source MAC address", "Ethernet Header",
     "Src Mac Address", kSrcMac, kMacLength, kBytes},
    {"eth.dst", L::Eth, K::Mac, k48, mac<kDstMac>, nullptr, "the destination MAC address", "Ethernet Header",
     "Dst Mac Address", kDstMac, kMacLength, kBytes},
    {"eth.addr", L::Eth, K::Mac, k48, mac<kSrcMac>, mac<kDstMac>, "the source or the destination MAC address",
     nullptr, nullptr, 0, 0, kBytes},
    {"eth.type", L::Eth, K::Number, k16, u16<kEtherType>, nullptr, "the EtherType", "Ethernet Header", "Type",
     kEtherType, 2, kBytes},

    {"vlan", L::Vlan, K::Protocol, 0, present, nullptr, "an 802.1Q or 802.1ad tag", "", "VLAN Tag *", 0, 0, kBytes},
    {"vlan.id", L::Vlan, K::Number, 0x0FFF, u16<0, 0x0FFF>, secondTagBits<0x0FFF, 0>,
     "the VLAN id of the first tag or of the second (stacked tags)", "VLAN Tag *", "VLAN ID", 0, 2, kBytes},
    {"vlan.priority", L::Vlan, K::Number, 7, u16<0, 0xE000, 13>, secondTagBits<0xE000, 13>,
     "the priority of the first tag or of the second (stacked tags)", "VLAN Tag *", "Priority", 0, 1, kBytes},

    ItemOnly(L::Vlan, "VLAN Tag *", "Drop eligible", 0, 1),
    // The EtherType that follows the tag.
    ItemOnly(L::Vlan, "VLAN Tag *", "Type", 2, 2),
};
}

std::span<const CFieldRow> GetLinkRows()
{
    return kRows;
}
