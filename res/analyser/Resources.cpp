/*
 * Holds the fixed texts and layouts of the main window as plain data: title strings, menu tree,
 * command prompts, toolbar order and adapter bar. Command ids tie the tables together: the id a
 * menu item or toolbar button carries is also the key of its prompt. The menu is built anew for
 * each caller, while the prompt, toolbar and adapter bar tables are built at the first call and
 * then kept until the program ends. A new command therefore needs an entry in each table where it
 * should appear.
 */
#include "res/analyser/Resources.h"

#include "res/analyser/resource.h"

#include <map>

// A const pointer at namespace scope is local to its source file by default. The extern
// declarations in the included header give these three external linkage, so without that include
// other files would fail to link.
const char* const kAppTitle = "Pacterra  Light";
// Seven fields separated by newlines, in the order of an MFC document template string. A field is
// known by its position alone, so the empty second one must keep its newline: dropping it would
// move the filter text and the .cap extension one place forward.
const char* const kDocTemplate = "Pacterra\n\nPacter\nPacter Files (*.cap)\n.cap\nPacterra.Document\nPacter Document";
const char* const kIdleMessage = "Ready";

// Returns the whole tree by value, so a caller may change its copy without touching another's. In
// the labels, & marks the mnemonic letter and the text after \t is the shortcut shown beside the
// item. That text is only a label and binds no key here, so it has to be kept in step with the
// accelerators.
CMenuTemplate MainMenu()
{
    // One separator item serves the whole tree, since each braced list copies it. Popups also have
    // id 0, so the flag, not the id, tells a separator from a popup.
    const CMenuTemplateItem sep("", 0, MF_SEPARATOR);
    return {
        {"&File", 0, MF_POPUP, {
            {"&New\tCtrl+N", ID_FILE_NEW},
            {"&Open...\tCtrl+O", ID_FILE_OPEN},
            {"&Save\tCtrl+S", ID_FILE_SAVE},
            {"Save &As...", ID_FILE_SAVE_AS},
            {"&Export Displayed...", ID_FILE_EXPORT_DISPLAYED},
            sep,
            {"&Print...\tCtrl+P", ID_FILE_PRINT},
            {"Print Pre&view", ID_FILE_PRINT_PREVIEW},
            {"P&rint Setup...", ID_FILE_PRINT_SETUP},
            sep,
            {"Recent File", ID_FILE_MRU_FILE1},
            sep,
            {"E&xit", ID_APP_EXIT},
        }},
        {"&Edit", 0, MF_POPUP, {
            {"&Find Packet...\tCtrl+F", ID_EDIT_FIND_PACKET},
            {"Find &Next\tF3", ID_EDIT_FIND_NEXT},
            {"Find &Previous\tShift+F3", ID_EDIT_FIND_PREVIOUS},
            sep,
            {"&Go to Packet...\tCtrl+G", ID_EDIT_GOTO_PACKET},
        }},
        {"&View", 0, MF_POPUP, {
            {"&Toolbar", ID_VIEW_TOOLBAR},
            {"&Status Bar", ID_VIEW_STATUS_BAR},
            sep,
            {"Packet Explorer", ID_VIEW_EXPLORER},
            {"Packet Output", ID_VIEW_OUTPUT},
            sep,
            {"Colori&ze Packet List", ID_VIEW_COLORIZE},
            {"&Coloring Rules...", ID_VIEW_COLORING_RULES},
            {"&Reset Colorization", ID_VIEW_RESET_COLORIZATION},
            sep,
            {"&Name Resolution", 0, MF_POPUP, {
                {"Resolve &Physical Addresses", ID_VIEW_RESOLVE_PHYSICAL},
                {"Resolve &Transport Addresses", ID_VIEW_RESOLVE_TRANSPORT},
                {"Resolve &Network Addresses", ID_VIEW_RESOLVE_NETWORK},
                sep,
                {"In the packet list", ID_VIEW_RESOLVE_IN_LIST},
                {"Use an external resolver", ID_VIEW_RESOLVE_EXTERNAL},
            }},
        }},
        {"&Tools", 0, MF_POPUP, {
            {"&Setup", ID_SETUP},
            sep,
            {"Pachet Filter", 0, MF_POPUP, {
                {"ARP", ID_TOOLS_ARP},
                {"ICMP", ID_TOOLS_ICMP},
                {"TCP", ID_TOOLS_TCP},
                {"UDP", ID_TOOLS_UDP},
                {"Others...", ID_TOOLS_OTHERS},
            }},
        }},
        {"&Analyze", 0, MF_POPUP, {
            {"Follow TCP Stream\tCtrl+Alt+Shift+T", ID_ANALYZE_FOLLOW_TCP},
            {"Follow UDP Stream\tCtrl+Alt+Shift+U", ID_ANALYZE_FOLLOW_UDP},
            sep,
            {"Expert Information", ID_ANALYZE_EXPERT},
        }},
        {"&Statistics", 0, MF_POPUP, {
            {"Capture &Properties", ID_STATS_PROPERTIES},
            {"Protocol &Hierarchy", ID_STATS_HIERARCHY},
            {"&Conversations", ID_STATS_CONVERSATIONS},
            {"&Endpoints", ID_STATS_ENDPOINTS},
            sep,
            {"&I/O Graph", ID_STATS_IO_GRAPH},
        }},
        {"&Help", 0, MF_POPUP, {
            {"&Help", ID_HELP},
            sep,
            {"&About Pacterra...", ID_APP_ABOUT},
        }},
    };
}

// Looks the id up in a table built once, at the first call. ID_FILE_NEW gives "Create a new
// capture", while ID_SETUP has no entry and gives an empty string, so a missing prompt shows no
// error.
CString CommandPrompt(UINT id)
{
    // The keys cover menu commands and also toolbar commands that the main menu lacks, such as
    // ID_START_CAPTURE. Keys must be unique: std::map keeps the first of two equal keys and
    // silently drops the other.
    static const std::map<UINT, const char*> prompts = {
        {ID_FILE_NEW, "Create a new capture"},
        {ID_FILE_OPEN, "Open an existing capture file"},
        {ID_FILE_SAVE, "Save the capture"},
        {ID_FILE_SAVE_AS, "Save the capture under a new name"},
        {ID_FILE_PRINT, "Print the packet list"},
        {ID_FILE_PRINT_PREVIEW, "Show the printed pages of the packet list"},
        {ID_FILE_PRINT_SETUP, "Change the printer and printing options"},
        {ID_FILE_MRU_FILE1, "Open this capture file"},
        {ID_APP_EXIT, "Quit the application; prompts to save the capture"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar"},
        {ID_APP_ABOUT, "Display program information, version number and copyright"},
        {ID_HELP, "Open the user manual"},
        {ID_STATS_PROPERTIES, "Show the file, times, counts and rates of the capture"},
        {ID_STATS_HIERARCHY, "Show the frames and bytes of each protocol as decoded"},
        {ID_STATS_CONVERSATIONS, "Show who talks to whom, and how much"},
        {ID_STATS_ENDPOINTS, "Show what each address sent and received"},
        {ID_STATS_IO_GRAPH, "Plot frames, bytes or bits over time"},
        {ID_START_CAPTURE, "Start packets capturing"},
        {ID_STOP_CAPTURE, "Stop packets capturing"},
        {ID_VIEW_ADAPTERS, "View all network adapters"},
        {ID_FILE_EXPORT_DISPLAYED, "Save the packets the list shows to a capture file of their own"},
        {ID_EDIT_FIND_PACKET, "Find a packet by expression, hex bytes or text"},
        {ID_EDIT_FIND_NEXT, "Select the next packet that matches"},
        {ID_EDIT_FIND_PREVIOUS, "Select the previous packet that matches"},
        {ID_EDIT_GOTO_PACKET, "Select a packet by its number"},
        {ID_ANALYZE_FOLLOW_TCP, "Show the selected packet's TCP conversation as its applications saw it"},
        {ID_ANALYZE_FOLLOW_UDP, "Show the selected packet's UDP conversation as its applications saw it"},
        {ID_ANALYZE_EXPERT, "List the segments the TCP analysis flagged, by kind"},
        {ID_VIEW_COLORIZE, "Draw the packet list's rows in the colours of their coloring rules"},
        {ID_VIEW_COLORING_RULES, "Edit the rules that color the packet list's rows"},
        {ID_VIEW_RESET_COLORIZATION, "Remove the colors given to conversations"},
        {ID_VIEW_RESOLVE_PHYSICAL, "Show the vendors of MAC addresses"},
        {ID_VIEW_RESOLVE_TRANSPORT, "Show the service names of TCP and UDP ports"},
        {ID_VIEW_RESOLVE_NETWORK, "Show host names from the capture's DNS answers and the hosts file"},
        {ID_VIEW_RESOLVE_IN_LIST, "Show names in the packet list's columns too"},
        {ID_VIEW_RESOLVE_EXTERNAL, "Ask the system's resolver for host names it does not know"},
    };
    const auto it = prompts.find(id);
    return it == prompts.end() ? CString() : CString(it->second);
}

// Gives twelve entries, eight commands and four separators, so an index into this list is not the
// number of a button: ID_FILE_NEW is at index 3 but is the third command. The reference stays
// valid until the program ends.
const std::vector<UINT>& ToolbarButtons()
{
    static const std::vector<UINT> buttons = {
        ID_START_CAPTURE, ID_STOP_CAPTURE, ID_SEPARATOR, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR,
        ID_FILE_PRINT, ID_SEPARATOR, ID_VIEW_ADAPTERS, ID_SEPARATOR, ID_APP_ABOUT,
    };
    return buttons;
}

// The template is shared and read-only. Its control ids need to be unique only within this dialog:
// IDC_FILTER has the same value, 1004, as IDC_BUFFER_SLIDER of the settings pages.
const CDialogTemplate& AdapterBarTemplate()
{
    // The controls run left to right without overlap: the combo ends at 162, the buttons span 166
    // to 224, 227 to 285 and 287 to 346, inside the width of 349. The combo's height of 49 exceeds
    // the bar's 16 because, by the Windows convention, it includes the dropped list.
    static const CDialogTemplate bar = {
        "", 349, 16, {
            {IDC_ADAPTERS, "combo", 0, 1, 162, 49, ""},
            {IDC_FILTER, "button", 166, 1, 58, 12, "Packet Filter"},
            {IDC_PORTS, "button", 227, 1, 58, 12, "Ports"},
            {IDC_PRODUCT, "button", 287, 1, 59, 12, "Pacterra"},
        }};
    return bar;
}
