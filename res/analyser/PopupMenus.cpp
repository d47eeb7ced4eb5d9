/*
 * Builds the adapter bar's two drop-down menus afresh on each call, and hands both to the resource
 * registry under the ids by which they are later loaded.
 */
#include "res/analyser/PopupMenus.h"

#include "res/analyser/resource.h"

CMenuTemplate FilterPopupMenu()
{
    // These ids differ from the ID_TOOLS_ ones of the main menu's filter popup, so code handling a
    // protocol switch meets two commands per protocol.
    return {
        {"FILTER", 0, MF_POPUP, {
            {"&ARP", ID_FILTER_ARP},
            {"&ICMP", ID_FILTER_ICMP},
            {"&TCP", ID_FILTER_TCP},
            {"&UDP", ID_FILTER_UDP},
            {"&Others", ID_FILTER_OTHERS},
        }},
    };
}

CMenuTemplate PortPopupMenu()
{
    return {
        {"PORT", 0, MF_POPUP, {
            {"CAPTURE ONLY HTTP PACKETS", ID_PORT_HTTP},
            {"CAPTURE ONLY SMTP PACKETS", ID_PORT_SMTP},
            {"CAPTURE ONLY POP3 PACKETS", ID_PORT_POP3},
            {"CAPTURE ONLY FTP PACKETS", ID_PORT_FTP},
            {"CAPTURE ONLY TELNET PACKETS", ID_PORT_TELNET},
        }},
    };
}

void RegisterPopupMenus()
{
    RegisterMenuResource(IDR_FILTER_MENU, FilterPopupMenu());
    RegisterMenuResource(IDR_PORT_MENU, PortPopupMenu());
}
