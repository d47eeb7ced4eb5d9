#pragma once
// A message sink for tests: records every message box and answers it with a preset button.
#include "framework/MessageBox.h"

#include <vector>

class CMessageRecorder : public CMessageSink {
public:
    CMessageRecorder() : m_previous(SetMessageSink(this)) {}
    ~CMessageRecorder() override { SetMessageSink(m_previous); }

    int MessageBox(const CString& text, UINT type) override
    {
        m_texts.push_back(text);
        m_types.push_back(type);
        return m_answer;
    }
    void BeginWaitCursor() override { ++m_waitCursors; }
    void EndWaitCursor() override { --m_waitCursors; }

    std::vector<CString> m_texts;
    std::vector<UINT> m_types;
    int m_answer = IDOK;
    int m_waitCursors = 0;

private:
    CMessageSink* m_previous;
};
