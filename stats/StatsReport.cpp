/*
 * Turns a request text into a printable table of statistics. ParseStatsRequest picks the kind with
 * its level or interval, MakeStatsTable takes the matching rows from a filled pass, orders them
 * and renders them cell by cell, and CsvText or AlignedText joins the cells into one text. The
 * order functions return indexes instead of moving rows, so an order is valid only with the very
 * list it was made from. The functions keep nothing between calls, and the column enums of the
 * header tie each cell to its heading.
 */
#include "stats/StatsReport.h"

#include "decode/TextBuilder.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <numeric>

// External although const, because the header declares it extern; a const at namespace scope would
// otherwise be private to this source file.
const char* const kStatsKinds =
    "hierarchy, conv,eth|ipv4|ipv6|tcp|udp, endpoints,eth|ipv4|ipv6|tcp|udp, io,INTERVAL (seconds)";

namespace {
// The levels ParseStatsRequest tries, so a level left out here could not be requested even if
// LevelWord knows its word.
constexpr StatsLevel kLevels[] = {StatsLevel::Ethernet, StatsLevel::Ipv4, StatsLevel::Ipv6, StatsLevel::Tcp,
                                  StatsLevel::Udp};

// Seconds with at most six decimals as whole microseconds, read digit by digit so that "0.001" is exactly
// 1000 and not whatever a division by a binary fraction gives.
std::optional<std::int64_t> ParseMicroseconds(std::string_view text)
{
    // For "1.5" the loop leaves whole 1, fraction 5 and decimals 1; the padding makes the fraction
    // 500000 and the result is 1500000.
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int decimals = 0;
    bool point = false;
    bool digits = false;
    for (char c : text) {
        // Only the first point is taken here: a second one falls through to the last branch and
        // rejects the text, as do signs and blanks.
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                // Digits beyond the sixth must be zeros: a time finer than a microsecond is none.
                if (decimals == 6) {
                    if (c != '0')
                        return std::nullopt;
                    continue;
                }
                fraction = fraction * 10 + (c - '0');
                ++decimals;
            } else {
                whole = whole * 10 + (c - '0');
                // Checked after each digit, so the next multiplication starts from at most
                // 1,000,000,000 and neither it nor the later scaling to microseconds can overflow
                // 64 bits.
                if (whole > 1'000'000'000)
                    return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    // Scales the fraction to six places: without it ".5" would count as 5 microseconds instead of
    // 500000.
    for (; decimals < 6; ++decimals)
        fraction *= 10;
    const std::int64_t us = whole * 1'000'000 + fraction;
    // `digits` tells an empty text or a lone "." from a number. Zero is refused too, since an
    // interval of 0 means to the pass that no intervals are counted.
    if (!digits || us <= 0)
        return std::nullopt;
    return us;
}

std::string Number(std::uint64_t value)
{
    return std::to_string(value);
}

// Endpoints in key order: the address's bytes, then the port.
bool KeyLess(const CEndpoint& a, const CEndpoint& b)
{
    return a < b;
}
}

// The words must match exactly, case included. The split is at the first comma and the rest is
// compared whole, so "conv,tcp,udp" looks for a level "tcp,udp" and gives none.
std::optional<CStatsRequest> ParseStatsRequest(std::string_view text)
{
    CStatsRequest request;
    // The defaults of CStatsRequest already describe the hierarchy, so nothing needs to be set.
    if (text == "hierarchy")
        return request;
    const auto comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::string_view kind = text.substr(0, comma);
    const std::string_view value = text.substr(comma + 1);
    if (kind == "io") {
        const auto us = ParseMicroseconds(value);
        if (!us)
            return std::nullopt;
        request.kind = StatsKind::Io;
        request.intervalUs = *us;
        return request;
    }
    if (kind != "conv" && kind != "endpoints")
        return std::nullopt;
    request.kind = kind == "conv" ? StatsKind::Conversations : StatsKind::Endpoints;
    // Compares with LevelWord itself, so the words accepted are the same ones it returns
    // elsewhere.
    for (StatsLevel level : kLevels)
        if (value == LevelWord(level)) {
            request.level = level;
            return request;
        }
    return std::nullopt;
}

const char* LevelWord(StatsLevel level)
{
    switch (level) {
    case StatsLevel::Ethernet: return "eth";
    case StatsLevel::Ipv4: return "ipv4";
    case StatsLevel::Ipv6: return "ipv6";
    case StatsLevel::Tcp: return "tcp";
    case StatsLevel::Udp: return "udp";
    }
    // Reached only by a value outside the enum. The switch has no default, which lets a compiler
    // warn when a new level is not handled.
    return "";
}

const char* LevelTitle(StatsLevel level)
{
    switch (level) {
    case StatsLevel::Ethernet: return "Ethernet";
    case StatsLevel::Ipv4: return "IPv4";
    case StatsLevel::Ipv6: return "IPv6";
    case StatsLevel::Tcp: return "TCP";
    case StatsLevel::Udp: return "UDP";
    }
    return "";
}

// Indexed by the enum's value: the words must stay in the order of StatsProtocol, and a new
// protocol needs an entry at the same place here and in ProtocolTitle. There is no range check.
const char* ProtocolWord(StatsProtocol protocol)
{
    static const char* const kWords[] = {"eth", "vlan", "ip", "ipv6", "arp", "tcp", "udp", "icmp", "icmpv6", "data"};
    return kWords[static_cast<int>(protocol)];
}

const char* ProtocolTitle(StatsProtocol protocol)
{
    static const char* const kTitles[] = {"Ethernet", "VLAN", "IPv4", "IPv6", "ARP",
                                          "TCP",      "UDP",  "ICMP", "ICMPv6", "Data"};
    return kTitles[static_cast<int>(protocol)];
}

// The length alone selects the format: 6 is a MAC and 4 is IPv4, while any other length is read as
// IPv6, so `address` must then point to 16 bytes.
std::string AddressText(const BYTE* address, BYTE addressLength)
{
    CTextBuilder text;
    if (addressLength == 6)
        text.Mac(address);
    else if (addressLength == 4)
        text.DottedQuad(address);
    else
        text.Ipv6(address);
    return text.Take().str();
}

std::string SecondsText(std::int64_t us)
{
    const bool negative = us < 0;
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart and
    // negating it as signed would be undefined. The sign is printed apart from the number, since
    // the whole part may be 0: -1 becomes "-0.000001".
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(us) : static_cast<std::uint64_t>(us);
    char text[40];
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%06" PRIu64, negative ? "-" : "", magnitude / 1'000'000,
                  magnitude % 1'000'000);
    return text;
}

std::string PercentText(std::uint64_t part, std::uint64_t whole)
{
    char text[32];
    // 1 of 3 gives "33.3". A whole of 0 is caught before the division.
    std::snprintf(text, sizeof text, "%.1f", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

std::string BitsPerSecondText(std::uint64_t bytes, std::int64_t durationUs)
{
    // A conversation of a single frame starts and ends at the same time, so it has no rate; the
    // dash also stands for a negative duration.
    if (durationUs <= 0)
        return "\u2014";
    char text[40];
    // 8 bits per byte times 1,000,000 microseconds per second: 1250 bytes in 10000 microseconds
    // give 1250 * 8e6 / 10000 = "1000000".
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(bytes) * 8e6 / static_cast<double>(durationUs));
    return text;
}

// The list sorted here is built for the call and dropped. The indexes fit a list the caller gets
// from GetConversations for the same level, provided the pass is not updated in between.
std::vector<int> SortedConversations(const CStatsPass& pass, StatsLevel level)
{
    return SortedConversations(pass.GetConversations(level));
}

std::vector<int> SortedConversations(const std::vector<CConversationStats>& rows)
{
    // Starts as 0, 1, 2... and is then sorted by looking into `rows`, which stay where they are.
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&rows](int x, int y) {
        const CConversationStats& a = rows[static_cast<std::size_t>(x)];
        const CConversationStats& b = rows[static_cast<std::size_t>(y)];
        const std::uint64_t fa = a.Total().frames;
        const std::uint64_t fb = b.Total().frames;
        if (fa != fb)
            return fa > fb;
        // Equal frame counts fall back to the key, so rows with different keys do not depend on
        // the order they were first seen in.
        if (!(a.key.low == b.key.low))
            return KeyLess(a.key.low, b.key.low);
        return KeyLess(a.key.high, b.key.high);
    });
    return order;
}

std::vector<int> SortedEndpoints(const std::vector<CEndpointStats>& rows)
{
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&rows](int x, int y) {
        const CEndpointStats& a = rows[static_cast<std::size_t>(x)];
        const CEndpointStats& b = rows[static_cast<std::size_t>(y)];
        if (a.all.frames != b.all.frames)
            return a.all.frames > b.all.frames;
        return KeyLess(a.endpoint, b.endpoint);
    });
    return order;
}

// Walks the tree depth first with an explicit stack, so each node is followed by its whole subtree
// before its next sibling.
std::vector<int> HierarchyOrder(const CStatsPass& pass)
{
    const auto& nodes = pass.GetHierarchy();
    // Takes the list by value: the children belong to the const pass and must not be reordered
    // there.
    const auto sorted = [&nodes](std::vector<int> list) {
        std::sort(list.begin(), list.end(), [&nodes](int x, int y) {
            const CHierarchyNode& a = nodes[static_cast<std::size_t>(x)];
            const CHierarchyNode& b = nodes[static_cast<std::size_t>(y)];
            if (a.all.frames != b.all.frames)
                return a.all.frames > b.all.frames;
            return std::strcmp(ProtocolWord(a.protocol), ProtocolWord(b.protocol)) < 0;
        });
        return list;
    };
    std::vector<int> order;
    std::vector<int> stack;
    const auto roots = sorted(pass.GetHierarchyRoots());
    // Pushed in reverse, so that the node with the most frames is on top and comes out first.
    stack.assign(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const int node = stack.back();
        stack.pop_back();
        order.push_back(node);
        const auto children = sorted(nodes[static_cast<std::size_t>(node)].children);
        // With ip (90 frames) and arp (10) below eth, arp is pushed first and ip last. ip is
        // popped next and its children land above arp, so they are all listed before it.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return order;
}

std::string ConversationCell(const CConversationStats& row, StatsLevel level, int column)
{
    // Taken from the row and not from the level, because the TCP and UDP levels hold IPv4 and IPv6
    // conversations side by side.
    const BYTE length = row.key.addressLength;
    // The address levels store port 0; an empty cell keeps that from looking like a real port.
    const auto port = [level](WORD value) { return HasPorts(level) ? std::to_string(value) : std::string(); };
    const CStatsCounts& ab = row.direction[kStatsAtoB];
    const CStatsCounts& ba = row.direction[kStatsBtoA];
    const std::int64_t duration = row.lastUs - row.firstUs;
    switch (column) {
    case kConvAddressA: return AddressText(row.key.low.address.data(), length);
    case kConvPortA: return port(row.key.low.port);
    case kConvAddressB: return AddressText(row.key.high.address.data(), length);
    case kConvPortB: return port(row.key.high.port);
    case kConvFrames: return Number(row.Total().frames);
    case kConvBytes: return Number(row.Total().bytes);
    case kConvFramesAB: return Number(ab.frames);
    case kConvBytesAB: return Number(ab.bytes);
    case kConvFramesBA: return Number(ba.frames);
    case kConvBytesBA: return Number(ba.bytes);
    case kConvRelStart: return SecondsText(row.firstUs);
    case kConvDuration: return SecondsText(duration);
    case kConvBitsAB: return BitsPerSecondText(ab.bytes, duration);
    case kConvBitsBA: return BitsPerSecondText(ba.bytes, duration);
    default: return {};
    }
}

std::string EndpointCell(const CEndpointStats& row, StatsLevel level, int column)
{
    switch (column) {
    // The address length is the row's own here too, as one transport level mixes both IP versions.
    case kEndAddress: return AddressText(row.endpoint.address.data(), row.addressLength);
    case kEndPort: return HasPorts(level) ? std::to_string(row.endpoint.port) : std::string();
    case kEndFrames: return Number(row.all.frames);
    case kEndBytes: return Number(row.all.bytes);
    case kEndTxFrames: return Number(row.tx.frames);
    case kEndTxBytes: return Number(row.tx.bytes);
    case kEndRxFrames: return Number(row.rx.frames);
    case kEndRxBytes: return Number(row.rx.bytes);
    default: return {};
    }
}

// The end counts cover only the frames whose last decoded layer is this node, so they can be 0 on
// a node with many frames.
std::string HierarchyCell(const CHierarchyNode& node, int column)
{
    switch (column) {
    case kHierProtocol: return ProtocolWord(node.protocol);
    case kHierDepth: return std::to_string(node.depth);
    case kHierFrames: return Number(node.all.frames);
    case kHierBytes: return Number(node.all.bytes);
    case kHierEndFrames: return Number(node.end.frames);
    case kHierEndBytes: return Number(node.end.bytes);
    default: return {};
    }
}

CStatsTable MakeStatsTable(const CStatsPass& pass, const CStatsRequest& request)
{
    CStatsTable table;
    // `firstNumber` is the index of the first numeric column. The size is read before the header
    // is appended, so it is that header's own index.
    const auto fill = [&table](std::initializer_list<const char*> headers, std::size_t firstNumber) {
        for (const char* header : headers) {
            table.numeric.push_back(table.headers.size() >= firstNumber);
            table.headers.emplace_back(header);
        }
    };
    switch (request.kind) {
    case StatsKind::Hierarchy: {
        // In this and the other tables the headers must follow the order of the column enum,
        // because the cells are filled by column number and not by name.
        fill({"protocol", "depth", "frames", "bytes", "end_frames", "end_bytes"}, 1);
        const auto& nodes = pass.GetHierarchy();
        for (int index : HierarchyOrder(pass)) {
            auto& row = table.rows.emplace_back();
            for (int column = 0; column < kHierColumnCount; ++column)
                row.push_back(HierarchyCell(nodes[static_cast<std::size_t>(index)], column));
        }
        break;
    }
    case StatsKind::Conversations: {
        // Twelve headers, matching the columns up to kConvDuration. The bit rates that follow in
        // the enum are not part of this table.
        fill({"addr_a", "port_a", "addr_b", "port_b", "frames", "bytes", "frames_ab", "bytes_ab", "frames_ba",
              "bytes_ba", "rel_start", "duration"},
             4);
        // The ports lie before the first numeric column, between the two addresses, so they are
        // marked separately.
        table.numeric[kConvPortA] = table.numeric[kConvPortB] = true;
        // Fetched once and used for both sorting and reading, so the indexes are sure to match the
        // rows.
        const auto rows = pass.GetConversations(request.level);
        for (int index : SortedConversations(rows)) {
            auto& row = table.rows.emplace_back();
            for (int column = 0; column <= kConvDuration; ++column)
                row.push_back(ConversationCell(rows[static_cast<std::size_t>(index)], request.level, column));
        }
        break;
    }
    case StatsKind::Endpoints: {
        fill({"addr", "port", "frames", "bytes", "tx_frames", "tx_bytes", "rx_frames", "rx_bytes"}, 1);
        const auto rows = pass.GetEndpoints(request.level);
        for (int index : SortedEndpoints(rows)) {
            auto& row = table.rows.emplace_back();
            for (int column = 0; column < kEndColumnCount; ++column)
                row.push_back(EndpointCell(rows[static_cast<std::size_t>(index)], request.level, column));
        }
        break;
    }
    case StatsKind::Io: {
        fill({"start", "frames", "bytes"}, 0);
        const auto& intervals = pass.GetIntervals();
        // The start is computed from the request and not from the pass: with 500000 microseconds,
        // interval 3 starts at "1.500000". A pass counted with another interval would get wrong
        // times.
        for (std::size_t i = 0; i < intervals.size(); ++i)
            table.rows.push_back({SecondsText(static_cast<std::int64_t>(i) * request.intervalUs),
                                  Number(intervals[i].frames), Number(intervals[i].bytes)});
        break;
    }
    }
    return table;
}

std::string CsvText(const CStatsTable& table)
{
    std::string text;
    const auto line = [&text](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i)
                text += ',';
            // No cell holds a comma or a quote today; one that did would be quoted, not split.
            if (cells[i].find_first_of(",\"\n") == std::string::npos) {
                text += cells[i];
            } else {
                text += '"';
                for (char c : cells[i]) {
                    // A quote inside a quoted cell is doubled, so a"b is written as "a""b".
                    if (c == '"')
                        text += '"';
                    text += c;
                }
                text += '"';
            }
        }
        text += '\n';
    };
    line(table.headers);
    for (const auto& row : table.rows)
        line(row);
    return text;
}

std::string AlignedText(const CStatsTable& table)
{
    // Widths in characters: a UTF-8 continuation byte adds none.
    const auto width = [](const std::string& cell) {
        // Continuation bytes have the form 10xxxxxx, which the mask 0xC0 reduces to 0x80. The dash
        // of an unknown bit rate takes three bytes but counts as one character.
        return static_cast<std::size_t>(std::count_if(cell.begin(), cell.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    // Every cell is measured before any line is written, since a wide cell in the last row also
    // moves the header. Cells beyond the headers are ignored here and in `line`.
    std::vector<std::size_t> widths(table.headers.size());
    for (std::size_t i = 0; i < widths.size(); ++i)
        widths[i] = width(table.headers[i]);
    for (const auto& row : table.rows)
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], width(row[i]));
    std::string text;
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
            if (i)
                out += "  ";
            // Cannot go below zero, because widths[i] is the maximum over these same cells.
            const std::string pad(widths[i] - width(cells[i]), ' ');
            out += table.numeric[i] ? pad + cells[i] : cells[i] + pad;
        }
        // Padding after a left-aligned last cell, or an empty one, would leave blanks at the
        // line's end.
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        text += out;
        text += '\n';
    };
    line(table.headers);
    for (const auto& row : table.rows)
        line(row);
    return text;
}
