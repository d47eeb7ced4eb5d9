#include "filter/ConversationFilter.h"

#include <arpa/inet.h>

#include <array>
#include <cctype>
#include <optional>
#include <string>

namespace {
// One end in the expression's own spelling: the address fields' prefix ("eth", "ip", "ipv6"), the address
// written back in a canonical form, and the port (-1: none).
struct End {
    const char* family;
    std::string address;
    int port;
};

std::optional<std::string> CanonicalMac(const std::string& text)
{
    // The list writes "00.1a.2b.3c.4d.5e"; ':' and '-' are taken too, one separator throughout.
    if (text.size() != 17)
        return std::nullopt;
    const char sep = text[2];
    if (sep != '.' && sep != ':' && sep != '-')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i % 3 == 2) {
            if (c != sep)
                return std::nullopt;
            out += ':';
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::string> CanonicalIp(int af, const std::string& text)
{
    std::array<unsigned char, 16> bytes{};
    char out[INET6_ADDRSTRLEN] = {};
    if (inet_pton(af, text.c_str(), bytes.data()) != 1 || !inet_ntop(af, bytes.data(), out, sizeof out))
        return std::nullopt;
    return std::string(out);
}

bool HasPorts(ConversationLevel level) { return level == ConversationLevel::Tcp || level == ConversationLevel::Udp; }

std::optional<End> ReadEnd(ConversationLevel level, const CConversationEnd& end)
{
    const std::string& text = end.address.str();
    if (HasPorts(level) && (end.port < -1 || end.port > 0xFFFF))
        return std::nullopt;
    switch (level) {
    case ConversationLevel::Ethernet:
        if (auto mac = CanonicalMac(text))
            return End{"eth", *mac, -1};
        return std::nullopt;
    case ConversationLevel::Ipv4:
        if (auto ip = CanonicalIp(AF_INET, text))
            return End{"ip", *ip, -1};
        return std::nullopt;
    case ConversationLevel::Ipv6:
        if (auto ip = CanonicalIp(AF_INET6, text))
            return End{"ipv6", *ip, -1};
        return std::nullopt;
    case ConversationLevel::Tcp:
    case ConversationLevel::Udp:
        // A transport conversation runs over IPv4 or IPv6: the address says which.
        if (auto ip = CanonicalIp(AF_INET, text))
            return End{"ip", *ip, end.port};
        if (auto ip = CanonicalIp(AF_INET6, text))
            return End{"ipv6", *ip, end.port};
        return std::nullopt;
    }
    return std::nullopt;
}

const char* Transport(ConversationLevel level)
{
    return level == ConversationLevel::Tcp ? "tcp" : level == ConversationLevel::Udp ? "udp" : nullptr;
}

// "ip.src == A and tcp.srcport == 1": one end in one place ("src" or "dst").
std::string Place(ConversationLevel level, const End& end, const char* place)
{
    std::string term = std::string(end.family) + "." + place + " == " + end.address;
    if (end.port >= 0)
        term += std::string(" and ") + Transport(level) + "." + place + "port == " + std::to_string(end.port);
    return term;
}

// A transport level with no port at all still selects only that transport's frames.
std::string TransportWord(ConversationLevel level, const End& a, const End& b)
{
    return HasPorts(level) && a.port < 0 && b.port < 0 ? std::string(Transport(level)) + " and " : std::string();
}

std::string OneWay(ConversationLevel level, const End& from, const End& to)
{
    return Place(level, from, "src") + " and " + Place(level, to, "dst");
}
}

CString ConversationFilter(ConversationLevel level, const CConversationEnd& a, const CConversationEnd& b,
                           ConversationDirection direction)
{
    const auto endA = ReadEnd(level, a);
    const auto endB = ReadEnd(level, b);
    // An IPv4 end and an IPv6 end never share a frame.
    if (!endA || !endB || std::string_view(endA->family) != endB->family)
        return {};
    const std::string word = TransportWord(level, *endA, *endB);
    switch (direction) {
    case ConversationDirection::AToB: return CString(word + OneWay(level, *endA, *endB));
    case ConversationDirection::BToA: return CString(word + OneWay(level, *endB, *endA));
    case ConversationDirection::Both: break;
    }
    const std::string both = "(" + OneWay(level, *endA, *endB) + ") or (" + OneWay(level, *endB, *endA) + ")";
    return CString(word.empty() ? both : word + "(" + both + ")");
}

CString EndpointFilter(ConversationLevel level, const CConversationEnd& end)
{
    const auto e = ReadEnd(level, end);
    if (!e)
        return {};
    // The tables count a frame only when both ends are captured whole: a frame cut short inside the other
    // end's address or port is none of this endpoint's.
    std::string whole = std::string(" and ") + e->family + ".src and " + e->family + ".dst";
    if (HasPorts(level))
        whole += std::string(" and ") + Transport(level) + ".srcport and " + Transport(level) + ".dstport";
    if (e->port < 0)
        return CString(TransportWord(level, *e, *e) + e->family + ".addr == " + e->address + whole);
    return CString("((" + Place(level, *e, "src") + ") or (" + Place(level, *e, "dst") + "))" + whole);
}
