/*
 * Decides whether a frame passes a compiled filter. The overloads of Matches lead to Eval, which
 * walks the tree of nodes by index from m_root; those that take bytes build a CFilterFrame first.
 * Eval settles and, or and not itself, finds the layer of a test's field and hands value tests to
 * Compare, which turns to CompareIpv6 for addresses. Nodes refer by index to the filter's own
 * sets, patterns and addresses, so all of these must come from the same Compile.
 */
#include "filter/DisplayFilter.h"

#include <algorithm>
#include <functional>

bool CDisplayFilter::Matches(const CFilterFrame& frame) const
{
    return IsEmpty() || Eval(m_root, frame);
}

bool CDisplayFilter::Matches(const BYTE* bytes, int captured, int number, int wireLength) const
{
    // The bytes are all there already: reading them costs nothing, so the frame is seen whole.
    if (IsEmpty())
        return true;
    CFilterFrame frame(bytes, captured, number, wireLength, captured);
    frame.SetColoring(m_pColoring);
    return Eval(m_root, frame);
}

bool CDisplayFilter::Matches(CByteView bytes, int number, int wireLength, const CStreamAnalysis* analysis,
                             int position) const
{
    if (IsEmpty())
        return true;
    // The bytes are all in memory: the frame is seen whole.
    const int captured = static_cast<int>(bytes.size());
    CFilterFrame frame(bytes.data(), captured, number, wireLength, captured);
    frame.SetStreamAnalysis(analysis, position);
    frame.SetColoring(m_pColoring);
    return Eval(m_root, frame);
}

bool CDisplayFilter::Eval(int index, const CFilterFrame& frame) const
{
    const Node& node = m_nodes[static_cast<std::size_t>(index)];
    switch (node.op) {
    case Op::And: return Eval(node.left, frame) && Eval(node.right, frame);
    case Op::Or: return Eval(node.left, frame) || Eval(node.right, frame);
    // An absent field becomes a match here: "not tcp.port == 80" takes a UDP frame, while
    // "tcp.port != 80" does not.
    case Op::Not: return !Eval(node.left, frame);
    default: break;
    }
    const auto base = frame.FindLayer(node.field->layer);
    if (!base)
        return false;
    switch (node.op) {
    case Op::Present:
        return node.field->read(frame, *base).has_value();
    case Op::Contains: {
        const std::string& pattern = m_patterns[static_cast<std::size_t>(node.index)];
        const CFrameReader& reader = frame.Reader();
        // The search starts at the layer's first byte and goes on through the layers it carries,
        // so "tcp contains" also looks into the payload.
        const int length = reader.GetLength() - *base;
        const BYTE* bytes = reader.Bytes(*base, length);
        if (!bytes || length < static_cast<int>(pattern.size()))
            return false;
        const auto* first = reinterpret_cast<const char*>(bytes);
        const std::string_view haystack(first, static_cast<std::size_t>(length));
        return haystack.find(pattern) != std::string_view::npos;
    }
    default:
        return Compare(node, frame, *base);
    }
}

// A two-place field answers for either place, except that != means neither place equals the value. A field
// whose bytes are absent makes every comparison false, != included.
bool CDisplayFilter::Compare(const Node& node, const CFilterFrame& frame, int base) const
{
    const bool ipv6 = node.field->kind == FilterValueKind::Ipv6;
    const auto test = [&](std::uint64_t v) {
        if (node.op == Op::In) {
            const auto& set = m_sets[static_cast<std::size_t>(node.index)];
            if (ipv6) {
                return std::any_of(set.begin(), set.end(),
                                   [&](std::uint64_t value) { return CompareIpv6(frame, v, value) == 0; });
            }
            return std::binary_search(set.begin(), set.end(), v);
        }
        v &= node.mask;
        const int order = ipv6 ? CompareIpv6(frame, v, node.value) : (v > node.value) - (v < node.value);
        switch (node.cmp) {
        case Cmp::Eq: return order == 0;
        case Cmp::Ne: return order == 0; // inverted below
        case Cmp::Lt: return order < 0;
        case Cmp::Le: return order <= 0;
        case Cmp::Gt: return order > 0;
        case Cmp::Ge: return order >= 0;
        }
        return false;
    };
    if (node.field->kind == FilterValueKind::RuleName) {
        // The reader gives the rule's index; the rules give its name.
        const auto rule = node.field->read(frame, base);
        // The test of rule comes first, so the colouring is not asked for a name when the field is
        // absent.
        const bool same = rule && frame.GetColoring()->RuleName(static_cast<int>(*rule))
                                      == m_patterns[static_cast<std::size_t>(node.value)];
        return rule && (node.cmp == Cmp::Ne ? !same : same);
    }
    const auto first = node.field->read(frame, base);
    const auto second = node.field->readOther ? node.field->readOther(frame, base) : std::nullopt;
    if (!first && !second)
        return false;
    // For "tcp.port != 80" on ports 1234 and 80 the second place is equal, so any is true and the
    // answer false.
    const bool any = (first && test(*first)) || (second && test(*second));
    return node.op == Op::Compare && node.cmp == Cmp::Ne ? !any : any;
}

int CDisplayFilter::CompareIpv6(const CFilterFrame& frame, std::uint64_t offset, std::uint64_t value) const
{
    const Ipv6Value& wanted = m_ipv6Values[static_cast<std::size_t>(value)];
    // The field's reader found all 16 bytes captured at `offset`.
    const BYTE* address = frame.Reader().Bytes(static_cast<int>(offset), frame::kIpv6AddressLength);
    // Network byte order puts the highest byte first, so the first byte that differs settles the
    // order.
    for (std::size_t i = 0; i < wanted.address.size(); ++i) {
        const int byte = address[i] & wanted.mask[i];
        if (byte != wanted.address[i])
            return byte - wanted.address[i];
    }
    return 0;
}
