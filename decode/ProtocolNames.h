#pragma once
// The protocol name tables and the address texts. Every lookup has a text for every value, and the padding
// blanks of a table's texts are part of the texts: labels built from them line up.
#include "framework/String.h"
#include "framework/Types.h"

// IP protocol number: "ICMP", "IGMP", "TCP", "UDP", "RDP", "IPv6", or "?".
CString IpProtocolName(BYTE protocol);
// ARP hardware type (host order): "(10Mb Ethernet)" for 1, else 15 blanks.
CString HardwareTypeName(WORD type);
// ARP protocol type (host order): "(IPv4)   ", "(ARP)    ", "(RARP)   ", or "-".
CString ArpProtocolTypeName(WORD type);
// ARP operation (host order): a bracketed name padded to 18 characters.
CString ArpOperationName(WORD operation);
// ICMP type and code: a name padded to 23 characters; the code matters for type 3 only.
CString IcmpTypeName(BYTE type, BYTE code);
// IPv6 next-header value: the extension headers and upper layers by name, or "?".
CString Ipv6NextHeaderName(BYTE next);
// ICMPv6 type: a name padded to 23 characters, as the ICMP names are.
CString Icmpv6TypeName(BYTE type);
// The name of an ICMPv6 code for the types whose codes have names (destination unreachable, time exceeded),
// or null.
const char* Icmpv6CodeName(BYTE type, BYTE code);
// EtherType in host order (the reader converts on reading): "IPv4", "ARP", "RARP" or the decimal value.
CString EtherTypeText(WORD etherType);
// "%d.%d.%d.%d" of the four bytes at `bytes`; empty without bytes.
CString FormatDottedQuad(const BYTE* bytes);
// Dotted text of an IPv4 address as it lies in memory (network order), in one of twelve rotating static
// buffers: it stays valid for twelve further calls, so callers copy it at once. User-interface thread only.
const char* AddressToText(DWORD address);
