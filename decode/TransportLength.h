#pragma once
// How long a transport packet and a TCP segment's payload are, as the network header counts them: the one
// definition that the display filter's tcp.len and the stream passes share. Ethernet padding and bytes cut
// off by the snapshot change nothing, except where the network header gives no length: an IPv4 total length
// or an IPv6 payload length of 0 (segmentation offload on the sending host, or an IPv6 jumbogram) leaves the
// captured bytes as the only measure.
#include "decode/FrameLayout.h"

#include <optional>

// The transport header and its payload: IPv4 total length - HL, or IPv6 payload length - extension headers.
// `capturedLength` is the frame's whole captured length (the reader may hold only its first part). None
// without an IPv4 or IPv6 header whose length field is captured, or when the lengths contradict each other.
std::optional<int> TransportPacketLength(const CFrameReader& frame, const CFrameLayout& layout, int capturedLength);

// The TCP payload: the transport packet less THL. None when THL is not captured or exceeds the packet.
std::optional<int> TcpPayloadLength(const CFrameReader& frame, const CFrameLayout& layout, int capturedLength);
