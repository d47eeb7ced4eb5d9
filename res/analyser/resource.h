#pragma once
// Resource and command ids of the analyser.
#include "framework/ui/StdIds.h"
#include "framework/ui/WindowMessage.h"

enum : UINT {
    // Menus, toolbar, accelerators, icon and the document template string share this id.
    IDR_MAINFRAME = 128,
    IDD_ABOUTBOX = 100,
    IDD_ADAPTER_BAR = 103,
    IDD_SETUP_COLOR = 106,
    IDD_SETUP_BUFFER = 107,
    IDB_ADAPTER = 130,
    IDB_EXPLORER_TREE = 131,
    IDB_SMALL_ICONS = 134,
    IDD_NETWORK_ADAPTERS = 135,
    IDC_HAND = 137,
    IDR_FILTER_MENU = 145,
    IDI_FILTER = 148,
    IDB_ABOUT_SIDE = 151,
    IDB_ABOUT_LOGO = 153,
    IDI_PORTS = 156,
    IDI_PRODUCT = 159,
    IDR_PORT_MENU = 160,

    // Controls of the adapter bar.
    IDC_ADAPTERS = 1000,
    IDC_PRODUCT = 1003,
    IDC_FILTER = 1004,
    IDC_PORTS = 1005,
    IDC_WEB_LINK = 1008,
    IDC_MAIL_LINK = 1009,

    // Controls of the settings pages and the adapter information dialog.
    IDC_ADAPTER_LIST = 1002,
    IDC_BUFFER_SLIDER = 1004,
    IDC_LIST_BK = 1005,
    IDC_CHOOSE_LIST_BK = 1006,
    IDC_BUFFER_SIZE = 1007,
    IDC_LIST_TEXT = 1007,
    IDC_CHOOSE_LIST_TEXT = 1008,
    IDC_TREE_BK = 1009,
    IDC_CHOOSE_TREE_BK = 1010,
    IDC_TREE_TEXT = 1011,
    IDC_CHOOSE_TREE_TEXT = 1012,
    // The warning rows' colours on the same page.
    IDC_WARN_BK = 1013,
    IDC_CHOOSE_WARN_BK = 1014,
    IDC_WARN_TEXT = 1015,
    IDC_CHOOSE_WARN_TEXT = 1016,

    // Commands of the view.
    ID_START_CAPTURE = 32771,
    ID_STOP_CAPTURE = 32772,
    ID_VIEW_ADAPTERS = 32773,
    // Filter switches: popup menus of the adapter bar's buttons.
    ID_FILTER_ARP = 32775,
    ID_FILTER_ICMP = 32776,
    ID_FILTER_TCP = 32777,
    ID_FILTER_UDP = 32778,
    ID_FILTER_OTHERS = 32779,
    ID_SETUP = 32780,
    // Filter switches: Tools > "Pachet Filter".
    ID_TOOLS_ARP = 32783,
    ID_TOOLS_ICMP = 32784,
    ID_TOOLS_TCP = 32785,
    ID_TOOLS_UDP = 32786,
    ID_TOOLS_OTHERS = 32787,
    ID_VIEW_EXPLORER = 32788,
    ID_VIEW_OUTPUT = 32789,
    ID_PORT_HTTP = 32790,
    ID_PORT_SMTP = 32791,
    ID_PORT_POP3 = 32792,
    ID_PORT_FTP = 32793,
    ID_PORT_TELNET = 32794,
    // The display filter, find and go-to.
    ID_FILE_EXPORT_DISPLAYED = 32795,
    ID_EDIT_FIND_PACKET = 32796,
    ID_EDIT_FIND_NEXT = 32797,
    ID_EDIT_FIND_PREVIOUS = 32798,
    ID_EDIT_GOTO_PACKET = 32799,
    ID_DISPLAY_FILTER_APPLY = 32800,
    ID_DISPLAY_FILTER_CLEAR = 32801,
    // Analyze: followed streams and expert information.
    ID_ANALYZE_FOLLOW_TCP = 32802,
    ID_ANALYZE_FOLLOW_UDP = 32803,
    ID_ANALYZE_EXPERT = 32804,
    // Statistics windows.
    ID_STATS_PROPERTIES = 32810,
    ID_STATS_HIERARCHY = 32811,
    ID_STATS_CONVERSATIONS = 32812,
    ID_STATS_ENDPOINTS = 32813,
    ID_STATS_IO_GRAPH = 32814,
    // View: the packet list's colouring rules.
    ID_VIEW_COLORIZE = 32860,
    ID_VIEW_COLORING_RULES = 32861,
    ID_VIEW_RESET_COLORIZATION = 32862,
    // View > Name Resolution.
    ID_VIEW_RESOLVE_PHYSICAL = 32863,
    ID_VIEW_RESOLVE_TRANSPORT = 32864,
    ID_VIEW_RESOLVE_NETWORK = 32865,
    ID_VIEW_RESOLVE_IN_LIST = 32866,
    ID_VIEW_RESOLVE_EXTERNAL = 32867,
    // Context menus of the packet list and the explorer tree (32820 to 32849).
    ID_CONTEXT_FIRST = 32820,
    // The packet list row: Conversation Filter (one per level, in this order) and Copy.
    ID_CONTEXT_CONVERSATION_ETH = 32820,
    ID_CONTEXT_CONVERSATION_IPV4 = 32821,
    ID_CONTEXT_CONVERSATION_IPV6 = 32822,
    ID_CONTEXT_CONVERSATION_TCP = 32823,
    ID_CONTEXT_CONVERSATION_UDP = 32824,
    ID_CONTEXT_COPY_SUMMARY = 32825,
    ID_CONTEXT_COPY_HEX_DUMP = 32826,
    // The explorer tree item.
    ID_CONTEXT_APPLY_FILTER = 32827,
    ID_CONTEXT_PREPARE_FILTER = 32828,
    ID_CONTEXT_COPY_VALUE = 32829,
    ID_CONTEXT_COPY_FIELD_NAME = 32830,
    // The packet list row: Colorize Conversation, one per level (Ethernet, IP, TCP, UDP).
    ID_CONTEXT_COLORIZE_ETH = 32840,
    ID_CONTEXT_COLORIZE_IP = 32841,
    ID_CONTEXT_COLORIZE_TCP = 32842,
    ID_CONTEXT_COLORIZE_UDP = 32843,
    ID_CONTEXT_LAST = 32849,
};

// Private window messages.
enum : UINT {
    WM_PROTOCOL_MENU_INIT = WM_USER + 100,
    WM_EXPLORER_ITEM = WM_USER + 107,
    WM_SHOW_BYTE_RANGE = WM_USER + 108,
    WM_PORT_MENU_INIT = WM_USER + 200,
};
