#pragma once
// CMiniDockFrameWnd: the small tool window that holds one floating bar. It belongs to the main frame, so it
// stays above it, and the bar inside still reaches the frame. Closing it hides the bar.
#include <QWidget>

class CControlBar;

class CMiniDockFrameWnd : public QWidget {
    Q_OBJECT
public:
    explicit CMiniDockFrameWnd(QWidget* frame);
    ~CMiniDockFrameWnd() override;

    // Holds `bar` at its floating size; ReleaseBar lets it go again (the caller re-parents it).
    void TakeBar(CControlBar* bar);
    void ReleaseBar() { m_pBar = nullptr; }
    CControlBar* GetBar() const { return m_pBar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CControlBar* m_pBar = nullptr;
};
