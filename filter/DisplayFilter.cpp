#include "filter/DisplayFilter.h"

#include "app/PacketObj.h"

#include <algorithm>
#include <functional>

bool CDisplayFilter::Matches(const CFilterFrame& frame) const
{
    return IsEmpty() || Eval(m_root, frame);
}

bool CDisplayFilter::Matches(const BYTE* bytes, int captured, int number, int wireLength) const
{
    return IsEmpty() || Eval(m_root, CFilterFrame(bytes, GetReach(captured), number, wireLength, captured));
}

bool CDisplayFilter::Matches(const CPacketObj& record, const CStreamAnalysis* analysis, int position) const
{
    if (IsEmpty())
        return true;
    // The record keeps one element per byte; only the bytes the expression can read are narrowed.
    const CWordArray& data = record.GetData();
    const int captured = data.GetSize();
    const int reach = GetReach(captured);
    if (static_cast<int>(m_scratch.size()) < reach)
        m_scratch.resize(static_cast<std::size_t>(reach));
    const WORD* words = data.GetData();
    for (int i = 0; i < reach; ++i)
        m_scratch[static_cast<std::size_t>(i)] = static_cast<BYTE>(words[i]);
    CFilterFrame frame(m_scratch.data(), reach, record.GetId(), record.GetLength(), captured);
    frame.SetStreamAnalysis(analysis, position);
    return Eval(m_root, frame);
}

bool CDisplayFilter::Eval(int index, const CFilterFrame& frame) const
{
    const Node& node = m_nodes[static_cast<std::size_t>(index)];
    switch (node.op) {
    case Op::And: return Eval(node.left, frame) && Eval(node.right, frame);
    case Op::Or: return Eval(node.left, frame) || Eval(node.right, frame);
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
    const auto test = [&](std::uint64_t v) {
        if (node.op == Op::In) {
            const auto& set = m_sets[static_cast<std::size_t>(node.index)];
            return std::binary_search(set.begin(), set.end(), v);
        }
        v &= node.mask;
        switch (node.cmp) {
        case Cmp::Eq: return v == node.value;
        case Cmp::Ne: return v == node.value; // inverted below
        case Cmp::Lt: return v < node.value;
        case Cmp::Le: return v <= node.value;
        case Cmp::Gt: return v > node.value;
        case Cmp::Ge: return v >= node.value;
        }
        return false;
    };
    const auto first = node.field->read(frame, base);
    const auto second = node.field->readOther ? node.field->readOther(frame, base) : std::nullopt;
    if (!first && !second)
        return false;
    const bool any = (first && test(*first)) || (second && test(*second));
    return node.op == Op::Compare && node.cmp == Cmp::Ne ? !any : any;
}
