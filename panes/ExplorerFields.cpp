#include "panes/ExplorerFields.h"

#include "decode/TextBuilder.h"

#include <cstdio>
#include <string>

const CFilterField* ExplorerItemField(std::string_view parentText, std::string_view itemText)
{
    // The protocol nodes hang under the packet's top item ("Packet Number:7"), whose own label says nothing.
    std::string_view parent = TreeItemLabel(parentText);
    if (parent == "Packet Number")
        parent = "";
    const std::string_view item = TreeItemLabel(itemText);
    // An analysis flag's item may say more after its name ("Duplicate ACK #2 of frame 5").
    for (const CFilterField& field : GetFilterFields())
        if (field.treeParent && field.treeLabel && TreeLabelMatches(field.treeParent, parent)
            && TreeLabelMatches(field.treeLabel, item, field.kind == FilterValueKind::Flag))
            return &field;
    return nullptr;
}

std::string QuotedFilterString(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::optional<std::uint64_t> ReadFieldValue(const CFilterField& field, const CFilterFrame& frame)
{
    const auto base = frame.FindLayer(field.layer);
    return base ? field.read(frame, *base) : std::nullopt;
}

CString FieldValueText(const CFilterField& field, std::uint64_t value)
{
    CString text;
    switch (field.kind) {
    case FilterValueKind::Number:
        text.Format("%llu", static_cast<unsigned long long>(value));
        break;
    case FilterValueKind::Ipv4:
        text.Format("%u.%u.%u.%u", static_cast<unsigned>(value >> 24 & 0xFF), static_cast<unsigned>(value >> 16 & 0xFF),
                    static_cast<unsigned>(value >> 8 & 0xFF), static_cast<unsigned>(value & 0xFF));
        break;
    case FilterValueKind::Mac:
        for (int shift = 40; shift >= 0; shift -= 8)
            text.AppendFormat(shift == 40 ? "%02x" : ":%02x", static_cast<unsigned>(value >> shift & 0xFF));
        break;
    case FilterValueKind::Seconds: // held in nanoseconds
        text.Format("%llu.%09llu", static_cast<unsigned long long>(value / 1'000'000'000),
                    static_cast<unsigned long long>(value % 1'000'000'000));
        break;
    default:
        break;
    }
    return text;
}

CString ReadFieldText(const CFilterField& field, const CFilterFrame& frame)
{
    const auto value = ReadFieldValue(field, frame);
    if (!value)
        return {};
    // An IPv6 field's value is where its 16 bytes lie; the reader has checked they are captured.
    if (field.kind == FilterValueKind::Ipv6) {
        const BYTE* address = frame.Reader().Bytes(static_cast<int>(*value), frame::kIpv6AddressLength);
        return address ? CTextBuilder().Ipv6(address).Take() : CString();
    }
    // A colouring rule's value is its index among the frame's rules.
    if (field.kind == FilterValueKind::RuleName)
        return CString(std::string(frame.GetColoring()->RuleName(static_cast<int>(*value))));
    return FieldValueText(field, *value);
}

CString FieldFilterExpression(const CFilterField& field, const CFilterFrame& frame)
{
    if (field.kind == FilterValueKind::Protocol)
        return frame.FindLayer(field.layer) ? CString(field.name) : CString();
    // A flag has no value: its name alone selects the frames that carry it.
    if (field.kind == FilterValueKind::Flag)
        return ReadFieldValue(field, frame) ? CString(field.name) : CString();
    const CString text = ReadFieldText(field, frame);
    if (text.IsEmpty())
        return {};
    if (field.kind == FilterValueKind::RuleName)
        return CString(field.name) + " == " + CString(QuotedFilterString(text.str()));
    return CString(field.name) + " == " + text;
}
