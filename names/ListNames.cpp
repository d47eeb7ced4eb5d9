/*
 * Replaces the numbers in a packet list address cell with names where the resolver has them. The
 * addresses and ports are read from the packet's bytes through the filter field table, not parsed
 * from the cell's text, which only supplies the parts that stay. A MAC cell becomes one name; an
 * address and port cell has its two halves looked up apart.
 */
#include "names/ListNames.h"

#include "decode/FieldRows.h"
#include "decode/FilterFrame.h"
#include "filter/FilterFields.h"
#include "names/NameResolver.h"

#include <string>

namespace {
std::optional<std::uint64_t> Read(const CFilterFrame& frame, const char* name)
{
    const CFieldRow* row = FindFilterField(name);
    const auto base = row ? frame.FindLayer(row->layer) : std::nullopt;
    return base ? row->read(frame, *base) : std::nullopt;
}
}

CString NamedListColumn(int column, const CString& raw, CByteView bytes, const CNameResolver& names)
{
    if (raw.IsEmpty())
        return raw;
    const bool source = column == 3 || column == 6;
    const int length = static_cast<int>(bytes.size());
    const CFilterFrame frame(bytes.data(), length, 0, length);
    if (column == 3 || column == 4) {
        const auto mac = Read(frame, source ? "eth.src" : "eth.dst");
        if (!mac)
            return raw;
        BYTE address[6];
        // Byte 0 is the value's bits 40 to 47, byte 5 its lowest eight.
        for (int i = 0; i < 6; ++i)
            address[i] = static_cast<BYTE>(*mac >> (40 - 8 * i));
        const std::string name = names.MacName(address);
        return name.empty() ? raw : CString(name);
    }
    if (column != 6 && column != 7)
        return raw;
    const std::string text = raw.str();
    const auto slash = text.rfind('/');
    if (slash == std::string::npos)
        return raw;
    std::string host;
    if (const auto v4 = Read(frame, source ? "ip.src" : "ip.dst")) {
        const BYTE address[4] = {static_cast<BYTE>(*v4 >> 24), static_cast<BYTE>(*v4 >> 16),
                                 static_cast<BYTE>(*v4 >> 8), static_cast<BYTE>(*v4)};
        host = names.HostName(address, 4);
    } else if (const auto v6 = Read(frame, source ? "ipv6.src" : "ipv6.dst")) {
        // For IPv6 the field's value is the offset of the 16 bytes, since an address doesn't fit
        // in 64 bits.
        if (const BYTE* address = frame.Reader().Bytes(static_cast<int>(*v6), 16))
            host = names.HostName(address, 16);
    }
    std::string service;
    const bool tcp = frame.Layout().GetTransport() == CFrameLayout::Transport::Tcp;
    if (const auto port = Read(frame, tcp ? (source ? "tcp.srcport" : "tcp.dstport") : (source ? "udp.srcport" : "udp.dstport")))
        service = names.PortName(static_cast<int>(*port), tcp);
    if (host.empty() && service.empty())
        return raw;
    return CString((host.empty() ? text.substr(0, slash) : host) + "/" + (service.empty() ? text.substr(slash + 1) : service));
}
