/*
 * Turns a label into a clickable link that shows hover and visited colours, sizes itself to its
 * caption and opens its target. Attach must run first: until then setters just store values and
 * the mouse handlers start no hover or click action. A click goes from press and release to
 * OnClicked and OpenLink, which tries the system opener and then the default browser's command
 * line. The result comes back through a callback to OnOpened, which marks the link visited or
 * reports the error.
 */
#include "widgets/LinkLabel.h"

#include "framework/MessageBox.h"
#include "framework/ui/Shell.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {
QString ToQ(const CString& text) { return QString::fromLocal8Bit(text.GetString()); }
CString FromQ(const QString& text) { return CString(text.toLocal8Bit().toStdString()); }

// Field codes of an Exec line that stand for the file or address to open.
constexpr const char* kTargetCodes[] = {"%u", "%U", "%f", "%F"};
// The browser's command line and the target had to fit in a 520-character buffer.
constexpr int kCommandBuffer = 520;

// Gives the earliest position of any of the codes, or -1 when there is none; "--url=%u" gives 6.
// Taking the lowest position matters because the codes are tried in list order, not in text order.
int FindTargetCode(const CString& arg)
{
    int first = -1;
    for (const char* code : kTargetCodes) {
        const int at = arg.Find(code);
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    return first;
}

// Drops the Exec line's other field codes (icon, name, file location) and turns "%%" into "%".
CString ExpandOtherCodes(const CString& arg)
{
    std::string out;
    const std::string& in = arg.str();
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The increment consumes the character after the percent sign, so both vanish unless it is
        // a second percent sign: "a%%b%c" becomes "a%b". A lone percent sign at the end is kept.
        if (in[i] == '%' && i + 1 < in.size()) {
            if (in[++i] == '%')
                out += '%';
            continue;
        }
        out += in[i];
    }
    return CString(out);
}
}

CLinkLabel::CLinkLabel(QWidget* parent) : QLabel(parent)
{
}

CLinkLabel::~CLinkLabel() = default;

// Works once; further calls return at the top. Caption and target fill in for each other when one
// is empty, so set at least one beforehand.
void CLinkLabel::Attach()
{
    if (m_bAttached)
        return;
    if (m_strTarget.IsEmpty())
        m_strTarget = FromQ(text());
    if (text().isEmpty())
        setText(ToQ(m_strTarget));

    m_fontStandard = font();
    m_fontStandard.setUnderline(false);
    m_fontUnderline = m_fontStandard;
    m_fontUnderline.setUnderline(true);
    // Set before the calls below, because FitToText and the font change in SetUnderlineMode do
    // nothing on an unattached label.
    m_bAttached = true;

    FitToText();
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    // The mode is applied afresh: a mode chosen before attachment does not survive it.
    const int mode = UnderlineOnHover;
    // Reset first because SetUnderlineMode returns early when the mode is unchanged, and the
    // standard font would then not be applied.
    m_nUnderline = UnderlineNone;
    SetUnderlineMode(mode);
    setToolTip(ToQ(m_strTarget));
}

void CLinkLabel::SetLinkTarget(const CString& target)
{
    m_strTarget = target;
    if (m_bAttached) {
        // The fit depends on the caption, which a new target does not change.
        FitToText();
        setToolTip(ToQ(m_strTarget));
    }
}

void CLinkLabel::SetVisited(bool visited)
{
    m_bVisited = visited;
    if (m_bAttached)
        update();
}

// Before attachment just the mode is stored, since the two fonts are not prepared yet.
void CLinkLabel::SetUnderlineMode(int mode)
{
    if (mode == m_nUnderline)
        return;
    if (m_bAttached) {
        setFont(mode == UnderlineAlways ? m_fontUnderline : m_fontStandard);
        update();
    }
    m_nUnderline = mode;
}

COLORREF CLinkLabel::GetTextColour() const
{
    // Hover wins over visited, so a visited link still reacts to the pointer.
    if (m_bOver)
        return kHoverColour;
    return m_bVisited ? kVisitedColour : kLinkColour;
}

// Shrinks or grows the label around its text while holding the edge or centre that the alignment
// names. In a frameless 200-pixel label, an 80-pixel caption moves the left edge by 60 when
// centred and by 120 when right-aligned. The underlined font is measured, so that hovering needs
// no new fit.
void CLinkLabel::FitToText()
{
    if (!m_bAttached)
        return;
    const QRect window = geometry();
    const QRect client = contentsRect();
    const QFontMetrics metrics(m_fontUnderline);
    const QString caption = text();
    // Measured like the text is drawn: a line per line of the caption.
    int extentWidth = 0;
    const QStringList lines = caption.split(u'\n');
    for (const QString& line : lines)
        extentWidth = std::max(extentWidth, metrics.horizontalAdvance(line));
    const int extentHeight = metrics.height() * static_cast<int>(lines.size());

    QRect fitted = window;
    // The difference between window and client is the frame and margins, which must be added back
    // around the text.
    const int height = extentHeight + (window.height() - client.height());
    if (alignment() & Qt::AlignVCenter) {
        const int top = window.top() + (window.height() - height) / 2;
        // setTop and setLeft keep the opposite edge and so change the size; the height or width
        // has to be set after them.
        fitted.setTop(top);
        fitted.setHeight(height);
    } else {
        fitted.setHeight(height);
    }
    const int width = extentWidth + (window.width() - client.width());
    if (alignment() & Qt::AlignHCenter) {
        fitted.setLeft(window.left() + (window.width() - width) / 2);
        fitted.setWidth(width);
    } else if (alignment() & Qt::AlignRight) {
        fitted.setLeft(window.left() + window.width() - width);
        fitted.setWidth(width);
    } else {
        fitted.setWidth(width);
    }
    setGeometry(fitted);
}

// Replaces QLabel's painting, so the caption is drawn as plain text. The colour is looked up on
// each paint, which is why state changes need no more than update().
void CLinkLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FillSolidRect(painter, rect(), GetSysQColor(COLOR_BTNFACE));
    drawFrame(&painter);
    painter.setFont(font());
    painter.setPen(ToQColor(GetTextColour()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    // Runs on the first move inside only; later moves find m_bOver set and do not restart the
    // timer. Moves without a button pressed arrive because Attach turned mouse tracking on.
    if (m_bAttached && !m_bOver) {
        m_bOver = true;
        if (m_nUnderline == UnderlineOnHover)
            setFont(m_fontUnderline);
        update();
        m_hoverTimer.start(kHoverTimerMs, this);
    }
    QLabel::mouseMoveEvent(event);
}

void CLinkLabel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_hoverTimer.timerId()) {
        QLabel::timerEvent(event);
        return;
    }
    if (!rect().contains(mapFromGlobal(GetMessagePos())))
        EndHover();
}

void CLinkLabel::leaveEvent(QEvent* event)
{
    // The pointer leaving ends the hover at once; the timer is the backstop for a leave never reported.
    EndHover();
    QLabel::leaveEvent(event);
}

// May be reached from both the timer and the leave event, so it must stand being called twice. The
// timer stops before the attachment check, so it is never left running.
void CLinkLabel::EndHover()
{
    m_hoverTimer.stop();
    if (!m_bAttached)
        return;
    m_bOver = false;
    if (m_nUnderline != UnderlineAlways)
        setFont(m_fontStandard);
    update();
}

QPoint CLinkLabel::GetMessagePos() const
{
    return QCursor::pos();
}

void CLinkLabel::mousePressEvent(QMouseEvent* event)
{
    // Another button clears the mark, so a left release after it does not count as a click.
    m_bPressed = event->button() == Qt::LeftButton;
    // The label takes its clicks; a plain label would let them through to the dialog.
    if (m_bPressed && m_bAttached)
        event->accept();
    else
        QLabel::mousePressEvent(event);
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs press and release of the left button, with the release inside the label;
    // dragging off before letting go cancels it.
    const bool click = m_bPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_bPressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click && m_bAttached)
        OnClicked();
}

void CLinkLabel::OnClicked()
{
    m_bOver = false;
    update();
    OpenLink(m_strTarget, SW_SHOW, this, [this](int result) { OnOpened(result); });
}

void CLinkLabel::OnOpened(int result)
{
    // Results above 32 mean success by the ShellExecute convention. A failure also takes away a
    // visited mark from an earlier success.
    m_bVisited = result > 32;
    if (m_bVisited) {
        SetVisited(true);
    } else {
        update();
        QApplication::beep();
        ReportOpenError(result);
    }
}

void CLinkLabel::OpenLink(const CString& target, int showCmd, QObject* context, std::function<void(int)> done)
{
    // Everything is captured by value because the callbacks can run after this function has
    // returned and its reference parameters are gone.
    ShellExecuteOpen(target, showCmd, context, [target, showCmd, context, done](int result) {
        if (result > 32) {
            if (done)
                done(result);
            return;
        }
        // Fallback: the default web browser's command line. Its answer comes as late as the opener's did.
        QueryDefaultBrowserExec(context, [target, showCmd, done, result](bool found, const CString& exec) {
            CStringArray command;
            // If no browser is found or its command line is refused, the opener's first error code
            // is passed on, so the message describes the original failure.
            const int final = found && BrowserCommand(exec, target, command) ? WinExec(command, showCmd) : result;
            if (done)
                done(final);
        });
    });
}

// Builds the argument list with the target in place of the field code. For "browser --new %u" and
// a 10-character target the length is 8 + 6 + 10 = 24. On false the list may already be partly or
// fully filled, so go by the return value.
bool CLinkLabel::BrowserCommand(const CString& exec, const CString& target, CStringArray& command)
{
    // Whatever followed the field code is dropped.
    command.RemoveAll();
    CStringArray line;
    if (!SplitExecLine(exec, line) || line.IsEmpty())
        return false;
    int length = 0;
    bool placed = false;
    for (const CString& arg : line) {
        const int code = FindTargetCode(arg);
        if (code < 0) {
            const CString kept = ExpandOtherCodes(arg);
            // An argument that was nothing but field codes is dropped, while one that was empty
            // from the start is kept as a real argument.
            if (!kept.IsEmpty() || arg.IsEmpty())
                command.Add(kept);
            length += arg.GetLength() + 1;
            continue;
        }
        // Text before the code stays attached to the target, so "--url=%u" yields one argument and
        // not two.
        command.Add(ExpandOtherCodes(arg.Left(code)) + target);
        length += code + target.GetLength();
        placed = true;
        break;
    }
    // A command line without a field code gets the target as its last argument.
    if (!placed) {
        command.Add(target);
        length += target.GetLength();
    }
    // What does not fit the command buffer is refused rather than cut: a cut address would open elsewhere.
    return length < kCommandBuffer;
}

CString CLinkLabel::OpenErrorText(int code)
{
    switch (code) {
    case 0: return "The operating system is out\nof memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied\naccess to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26: return "A sharing violation occurred. ";
    case 27: return "The filename association is\nincomplete or invalid.";
    case 28: return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30: return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case 31: return "There is no application associated\nwith the given filename extension.";
    case 32: return "The specified dynamic-link library was not found.";
    default: {
        CString text;
        // Codes outside the table keep their number in the message: 7 gives "Unknown Error (7)
        // occurred."
        text.Format("Unknown Error (%d) occurred.", code);
        return text;
    }
    }
}

void CLinkLabel::ReportOpenError(int code)
{
    AfxMessageBox("Unable to open hyperlink:\n\n" + OpenErrorText(code), MB_ICONEXCLAMATION);
}
