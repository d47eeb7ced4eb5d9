#pragma once
// A message recorder that also answers colour dialogs: with m_color, or "cancelled" when m_bPick is false.
#include "MessageRecorder.h"

#include <vector>

class CColorRecorder : public CMessageRecorder {
public:
    bool PromptColor(DWORD initial, DWORD& chosen) override
    {
        m_initial.push_back(initial);
        if (m_bPick)
            chosen = m_color;
        return m_bPick;
    }
    bool m_bPick = true;
    DWORD m_color = 0;
    std::vector<DWORD> m_initial; // the colour each dialog opened on
};
