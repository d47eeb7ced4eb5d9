#pragma once
// Window messages between our widgets and their owners: a message is a QEvent carrying the message number and
// its two parameters, sent (handled at once, with a result) or posted (queued) to any QObject. A receiver
// overrides event() and looks for CWindowMessageEvent.
#include "framework/Types.h"

#include <QEvent>

#include <cstdint>

class QObject;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

enum : UINT {
    WM_COMMAND = 0x0111,
    WM_LBUTTONDOWN = 0x0201,
    WM_USER = 0x0400,
};

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16); }

class CWindowMessageEvent : public QEvent {
public:
    CWindowMessageEvent(UINT message, WPARAM wParam, LPARAM lParam);

    // The event type, registered once for the whole process.
    static QEvent::Type EventType();

    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
    // What the receiver answers to a sent message.
    LRESULT m_result = 0;
};

// Delivers the message at once and returns the receiver's result (0 when nobody handled it).
LRESULT SendMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the target's thread; false when there is no target.
bool PostMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam);
