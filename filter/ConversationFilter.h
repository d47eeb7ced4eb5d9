#pragma once
// Display filter expressions for one conversation (both ends, in one or both directions) or one endpoint, at
// the layer the user picked. Each term names the source and destination places explicitly, so A:1 -> B:2
// never selects A:2 -> B:1. An end whose address is not an address of that layer (or whose port is out of
// range) gives an empty expression: nothing but addresses and numbers ever reaches the text. Ports count at
// the Tcp and Udp levels only.
#include "framework/String.h"

enum class ConversationLevel { Ethernet, Ipv4, Ipv6, Tcp, Udp };
enum class ConversationDirection { Both, AToB, BToA };
struct CConversationEnd { CString address; int port = -1; }; // address as the list shows it; port -1: none

// The display filter expression selecting exactly the frames of that conversation (in that direction).
CString ConversationFilter(ConversationLevel level, const CConversationEnd& a, const CConversationEnd& b,
                           ConversationDirection direction = ConversationDirection::Both);
// The same for one endpoint (address, and port for Tcp/Udp), either direction, in frames whose both ends are
// captured whole (as the endpoint tables count them).
CString EndpointFilter(ConversationLevel level, const CConversationEnd& end);
