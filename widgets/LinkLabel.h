#pragma once
// CLinkLabel: a static text turned into a hyperlink. The text shows in a link colour (hover colour while the
// pointer is over it, visited colour after a successful open), the pointer is a hand over it, the text is
// underlined always, never or on hover, a tooltip shows the target, and a click opens the target with the
// desktop's opener, reporting a failure in a message box. The click never waits for the opener: the label
// learns the outcome later.
//
// A dialog creates the label where its template puts the static text (text, font, geometry and alignment
// set), then calls Attach(), as subclassing the control would. The horizontal alignment plays the static
// styles SS_CENTER (centred) and SS_RIGHT (right), vertical centring plays SS_CENTERIMAGE.
#include "framework/String.h"
#include "framework/StringArray.h"
#include "framework/ui/Gdi.h"

#include <QBasicTimer>
#include <QFont>
#include <QLabel>

#include <functional>

class CLinkLabel : public QLabel {
    Q_OBJECT

public:
    enum UnderlineMode { UnderlineNone = 0, UnderlineAlways = 1, UnderlineOnHover = -1 };

    static constexpr COLORREF kLinkColour = RGB(0, 0, 238);
    static constexpr COLORREF kVisitedColour = RGB(85, 26, 139);
    static constexpr COLORREF kHoverColour = RGB(255, 0, 0);
    static constexpr int kHoverTimerMs = 100;

    explicit CLinkLabel(QWidget* parent = nullptr);
    ~CLinkLabel() override;

    // Takes the label over: target and text from each other, fonts, size fitted to the text, hand cursor,
    // underline on hover, tooltip with the target.
    void Attach();
    bool IsAttached() const { return m_bAttached; }

    void SetLinkTarget(const CString& target);
    const CString& GetLinkTarget() const { return m_strTarget; }
    void SetVisited(bool visited);
    bool IsVisited() const { return m_bVisited; }
    void SetUnderlineMode(int mode);
    int GetUnderlineMode() const { return m_nUnderline; }
    bool IsOver() const { return m_bOver; }
    // The colour the text is drawn in now.
    COLORREF GetTextColour() const;

    // Opens `target` with the desktop's opener, falling back to the default web browser's command line, and
    // returns at once. `done` (may be empty) receives a value above 32 on success, otherwise the error code,
    // later on the user-interface thread, unless `context` is destroyed first. Uses no state of a label.
    static void OpenLink(const CString& target, int showCmd, QObject* context, std::function<void(int)> done);
    // The default browser's command for `target` from its Exec line: the target in place of the line's
    // field code (or after it when it has none). False when the line is unusable or too long to run.
    static bool BrowserCommand(const CString& exec, const CString& target, CStringArray& command);
    // Shows "Unable to open hyperlink:" with the text for `code`.
    static void ReportOpenError(int code);
    // The text ReportOpenError shows for `code`.
    static CString OpenErrorText(int code);

    // Sizes the label to its text (with the underlined font) keeping the centre, the right or the left edge.
    void FitToText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    // The pointer's position on the screen; a seam for tests.
    virtual QPoint GetMessagePos() const;

private:
    void OnClicked();
    void OnOpened(int result);
    void EndHover();

    bool m_bOver = false;
    bool m_bVisited = false;
    bool m_bAttached = false;
    bool m_bPressed = false;
    int m_nUnderline = UnderlineOnHover;
    CString m_strTarget;
    QFont m_fontUnderline;
    QFont m_fontStandard;
    QBasicTimer m_hoverTimer;
};
