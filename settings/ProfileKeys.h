#pragma once
// Every value the analyser keeps in the per-user profile: section, key and default. Readers take the
// default at every read, so a missing or removed key always yields these values.
#include "framework/ui/Gdi.h"

namespace ProfileKeys {

inline constexpr const char* kColorSection = "Color";

// Packet list background and text.
inline constexpr const char* kListViewColor = "ListViewColor";
inline constexpr COLORREF kListViewColorDefault = RGB(255, 255, 255);
inline constexpr const char* kListViewTextColor = "ListViewTextColor";
inline constexpr COLORREF kListViewTextColorDefault = RGB(0, 0, 0);

// Explorer tree background and text.
inline constexpr const char* kWorkSpaceColor = "WorkSpaceColor";
inline constexpr COLORREF kWorkSpaceColorDefault = RGB(255, 255, 255);
inline constexpr const char* kWorkSpaceTextColor = "WorkSpaceTextColor";
inline constexpr COLORREF kWorkSpaceTextColorDefault = RGB(0, 0, 0);
// Rows of frames with a TCP warning (lost or retransmitted segments).
inline constexpr const char* kWarningRowColor = "WarningRowColor";
inline constexpr COLORREF kWarningRowColorDefault = RGB(139, 0, 0);
inline constexpr const char* kWarningRowTextColor = "WarningRowTextColor";
inline constexpr COLORREF kWarningRowTextColorDefault = RGB(255, 255, 255);

// Background of the hex output control; only ever read (12442590).
inline constexpr const char* kOutputBk = "OutputBk";
inline constexpr COLORREF kOutputBkDefault = RGB(222, 219, 189);

} // namespace ProfileKeys
