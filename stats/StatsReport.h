#pragma once
// The statistics as texts: the kinds that `pacterra-dump --stats` names, the order of their rows, the text of
// each cell, and whole tables as CSV or aligned text. The windows build their cells and their Copy from the
// same functions, so the command line and the windows can never differ.
#include "stats/StatsPass.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class StatsKind { Hierarchy, Conversations, Endpoints, Io };

struct CStatsRequest {
    StatsKind kind = StatsKind::Hierarchy;
    StatsLevel level = StatsLevel::Ethernet;
    std::int64_t intervalUs = 0; // io
};

// "hierarchy", "conv,LEVEL", "endpoints,LEVEL" (LEVEL: eth, ipv4, ipv6, tcp or udp) or "io,SECONDS" (decimals
// allowed, at least a microsecond); none for anything else.
std::optional<CStatsRequest> ParseStatsRequest(std::string_view text);
// The kinds, for an error message.
extern const char* const kStatsKinds;

// "eth", "ipv4"... and "Ethernet", "IPv4"...
const char* LevelWord(StatsLevel level);
const char* LevelTitle(StatsLevel level);
// The display filter's protocol word ("eth", "vlan", "ip"... "data") and the name shown ("Ethernet"...).
const char* ProtocolWord(StatsProtocol protocol);
const char* ProtocolTitle(StatsProtocol protocol);
// Levels with ports.
constexpr bool HasPorts(StatsLevel level) { return level == StatsLevel::Tcp || level == StatsLevel::Udp; }

// An address as the list shows it: MAC "00.A0.C9.14.C8.29", IPv4 dotted, IPv6 in RFC 5952 text.
std::string AddressText(const BYTE* address, BYTE addressLength);
// Microseconds as seconds with six decimals.
std::string SecondsText(std::int64_t us);
// `part` of `whole` in percent with one decimal ("0.0" of nothing).
std::string PercentText(std::uint64_t part, std::uint64_t whole);
// Bits per second of `bytes` over `durationUs`; "—" when the duration is 0.
std::string BitsPerSecondText(std::uint64_t bytes, std::int64_t durationUs);

// Row orders: by frames, descending, then by the key (conversations: A then B; endpoints: the endpoint).
// The hierarchy: parents before their children, children by frames, descending, then by protocol word.
std::vector<int> SortedConversations(const std::vector<CConversationStats>& rows);
std::vector<int> SortedConversations(const CStatsPass& pass, StatsLevel level);
std::vector<int> SortedEndpoints(const std::vector<CEndpointStats>& rows);
std::vector<int> HierarchyOrder(const CStatsPass& pass);

// Columns of the windows' tables; the CSV tables hold the first ones, as far as their headers go.
enum ConversationColumn {
    kConvAddressA, kConvPortA, kConvAddressB, kConvPortB, kConvFrames, kConvBytes, kConvFramesAB, kConvBytesAB,
    kConvFramesBA, kConvBytesBA, kConvRelStart, kConvDuration, kConvBitsAB, kConvBitsBA, kConvColumnCount
};
enum EndpointColumn {
    kEndAddress, kEndPort, kEndFrames, kEndBytes, kEndTxFrames, kEndTxBytes, kEndRxFrames, kEndRxBytes,
    kEndColumnCount
};
enum HierarchyColumn {
    kHierProtocol, kHierDepth, kHierFrames, kHierBytes, kHierEndFrames, kHierEndBytes, kHierColumnCount
};

std::string ConversationCell(const CConversationStats& row, StatsLevel level, int column);
std::string EndpointCell(const CEndpointStats& row, StatsLevel level, int column);
std::string HierarchyCell(const CHierarchyNode& node, int column);

struct CStatsTable {
    std::vector<std::string> headers;
    std::vector<bool> numeric; // right-aligned in the aligned text
    std::vector<std::vector<std::string>> rows;
};

// The table `pacterra-dump --stats` prints for the request (the pass's intervals must be the request's).
CStatsTable MakeStatsTable(const CStatsPass& pass, const CStatsRequest& request);
std::string CsvText(const CStatsTable& table);
// Columns two blanks apart, numbers right-aligned.
std::string AlignedText(const CStatsTable& table);
