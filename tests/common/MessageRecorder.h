#pragma once
// A message sink for tests: records every message box and answers it with a preset button.
#include "framework/MessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class CMessageRecorder : public CMessageSink {
public:
    CMessageRecorder() : m_previous(SetMessageSink(this)) {}
    ~CMessageRecorder() override { SetMessageSink(m_previous); }

    int MessageBox(const CString& text, UINT type) override
    {
        m_texts.push_back(text);
        m_types.push_back(type);
        if (m_openMs > 0)
            StayOpen();
        return m_answer;
    }
    void BeginWaitCursor() override { ++m_waitCursors; }
    void EndWaitCursor() override { --m_waitCursors; }

    std::vector<CString> m_texts;
    std::vector<UINT> m_types;
    int m_answer = IDOK;
    int m_waitCursors = 0;
    // When above 0, each box stays "open" this long as a real one does: a nested event loop runs (timers,
    // capture deliveries), and every visible window is resized and painted again and again meanwhile.
    int m_openMs = 0;
    // Runs on every turn of that loop (to send traffic while the box is up, for instance).
    std::function<void()> m_whileOpen;
    // Paints done while boxes were open.
    int m_paintsWhileOpen = 0;

private:
    void StayOpen()
    {
        QElapsedTimer open;
        open.start();
        for (int turn = 0; open.elapsed() < m_openMs; ++turn) {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible())
                    continue;
                // A user drags the window's edge while the box is up.
                window->resize(window->size() + QSize(turn % 2 ? -1 : 1, 0));
                window->repaint();
                ++m_paintsWhileOpen;
            }
            if (m_whileOpen)
                m_whileOpen();
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    CMessageSink* m_previous;
};
