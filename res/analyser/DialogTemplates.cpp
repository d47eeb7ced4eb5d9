/*
 * Describes two settings pages and the adapter dialog as data: a title, a size, then one entry per
 * control with its id, kind, position, size and text. Each function builds its template on the
 * first call and returns a reference to that same object afterwards, so callers may keep it.
 */
#include "res/analyser/DialogTemplates.h"

#include "framework/MessageBox.h"
#include "res/analyser/resource.h"

const CDialogTemplate& ColorPageTemplate()
{
    // Frames and captions share id 0, so only controls with an id of their own can be told apart
    // by it. Each colour is a pair: a small list box and the "..." button to its right.
    static const CDialogTemplate page = {
        "Colors", 200, 120, {
            {0, "group", 7, 7, 186, 106, ""},
            {0, "static", 20, 20, 62, 8, "ListView Color"},
            {0, "static", 20, 64, 72, 8, "ListView Text Color"},
            {0, "static", 121, 20, 62, 8, "TreeView Color"},
            {0, "static", 120, 63, 72, 8, "TreeView Text Color"},
            {IDC_LIST_BK, "list", 19, 28, 34, 10, ""},
            {IDC_CHOOSE_LIST_BK, "button", 55, 28, 10, 10, "..."},
            {IDC_LIST_TEXT, "list", 20, 72, 34, 10, ""},
            {IDC_CHOOSE_LIST_TEXT, "button", 56, 72, 10, 10, "..."},
            {IDC_TREE_BK, "list", 121, 28, 34, 10, ""},
            {IDC_CHOOSE_TREE_BK, "button", 157, 28, 10, 10, "..."},
            {IDC_TREE_TEXT, "list", 122, 72, 34, 10, ""},
            {IDC_CHOOSE_TREE_TEXT, "button", 160, 72, 10, 10, "..."},
            // Rows of frames with a TCP warning.
            {0, "static", 20, 88, 72, 8, "Warning Row Color"},
            {0, "static", 120, 88, 72, 8, "Warning Text Color"},
            {IDC_WARN_BK, "list", 20, 97, 34, 10, ""},
            {IDC_CHOOSE_WARN_BK, "button", 56, 97, 10, 10, "..."},
            {IDC_WARN_TEXT, "list", 122, 97, 34, 10, ""},
            {IDC_CHOOSE_WARN_TEXT, "button", 160, 97, 10, 10, "..."},
        }};
    return page;
}

const CDialogTemplate& BufferPageTemplate()
{
    // The size text has its own id, unlike the two captions at the slider's ends, and starts at
    // the lower one, "1 MB".
    static const CDialogTemplate page = {
        "Buffer Size", 200, 120, {
            {0, "group", 7, 7, 186, 106, ""},
            {IDC_BUFFER_SLIDER, "slider", 19, 45, 165, 22, ""},
            {0, "static", 23, 68, 24, 11, "1 MB"},
            {0, "static", 154, 67, 32, 9, "100 MB"},
            {IDC_BUFFER_SIZE, "static", 91, 31, 34, 10, "1 MB"},
        }};
    return page;
}

const CDialogTemplate& NetworkAdaptersTemplate()
{
    // The button's right edge, 215 + 50 = 265, lines up with the frame's, 7 + 258, and leaves a
    // margin of 7.
    static const CDialogTemplate dialog = {
        "Info", 272, 148, {
            {IDOK, "button", 215, 127, 50, 14, "OK"},
            {0, "group", 7, 7, 258, 114, ""},
            {IDC_ADAPTER_LIST, "list", 7, 17, 252, 99, ""},
        }};
    return dialog;
}
