#include "streams/ui/FollowTextView.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

const QColor CFollowTextView::kTextA(127, 0, 0);
const QColor CFollowTextView::kBackA(251, 237, 237);
const QColor CFollowTextView::kTextB(0, 0, 127);
const QColor CFollowTextView::kBackB(237, 237, 251);

namespace {
// Lines indexed per idle slice: a few milliseconds of work, so the window stays responsive.
constexpr int kSliceLines = 4096;
}

CFollowTextView::CFollowTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    m_indexTimer.setInterval(0);
    connect(&m_indexTimer, &QTimer::timeout, this, [this] { IndexMore(kSliceLines); });
}

void CFollowTextView::SetText(const CFollowText* text)
{
    m_pText = text;
    m_checkpoints.assign(1, CFollowCursor());
    m_indexCursor = CFollowCursor();
    m_nLines = 0;
    m_nFound = -1;
    m_nWidestLine = 0;
    m_bIndexed = !text || text->AtEnd(m_indexCursor);
    // The first screen counts as indexed at once; the rest follows when idle.
    if (!m_bIndexed) {
        IndexMore(kStep * 4);
        if (!m_bIndexed)
            m_indexTimer.start();
    }
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

void CFollowTextView::IndexMore(int lines)
{
    for (int done = 0; !m_bIndexed && done < lines;) {
        const int want = kStep - m_nLines % kStep;
        const auto got = static_cast<int>(m_pText->Lines(m_indexCursor, want).size());
        m_nLines += got;
        done += got;
        m_bIndexed = got < want || m_pText->AtEnd(m_indexCursor);
        if (!m_bIndexed && m_nLines % kStep == 0)
            m_checkpoints.push_back(m_indexCursor);
    }
    if (m_bIndexed)
        m_indexTimer.stop();
    UpdateScrollBars();
}

int CFollowTextView::LineHeight() const
{
    return fontMetrics().height();
}

int CFollowTextView::GetVisibleLineCount() const
{
    return std::max(1, viewport()->height() / LineHeight());
}

int CFollowTextView::GetTopLine() const
{
    return verticalScrollBar()->value();
}

void CFollowTextView::ScrollToLine(int line)
{
    verticalScrollBar()->setValue(line);
    viewport()->update();
}

std::vector<CFollowLine> CFollowTextView::GetLines(int first, int count) const
{
    if (!m_pText || first < 0 || count <= 0)
        return {};
    const std::size_t checkpoint = std::min(static_cast<std::size_t>(first / kStep), m_checkpoints.size() - 1);
    CFollowCursor cursor = m_checkpoints[checkpoint];
    const int skip = first - static_cast<int>(checkpoint) * kStep;
    std::vector<CFollowLine> lines = m_pText->Lines(cursor, skip + count);
    lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(skip, std::ssize(lines)));
    return lines;
}

bool CFollowTextView::Find(const QString& needle)
{
    if (!m_pText || needle.isEmpty())
        return false;
    IndexMore(INT_MAX);
    const int start = m_nFound >= 0 ? m_nFound + 1 : GetTopLine();
    // Round the text once from `start`, a block of lines at a time.
    for (int scanned = 0; scanned < m_nLines;) {
        const int first = (start + scanned) % std::max(m_nLines, 1);
        const int count = std::min({kStep * 16, m_nLines - first, m_nLines - scanned});
        const std::vector<CFollowLine> lines = GetLines(first, count);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (QString::fromLatin1(lines[i].text.data(), static_cast<qsizetype>(lines[i].text.size()))
                    .contains(needle, Qt::CaseInsensitive)) {
                m_nFound = first + static_cast<int>(i);
                if (m_nFound < GetTopLine() || m_nFound >= GetTopLine() + GetVisibleLineCount())
                    ScrollToLine(std::max(0, m_nFound - GetVisibleLineCount() / 2));
                viewport()->update();
                return true;
            }
        }
        scanned += std::max(count, 1);
    }
    return false;
}

void CFollowTextView::UpdateScrollBars()
{
    const int visible = GetVisibleLineCount();
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setRange(0, std::max(0, m_nLines - visible));
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth);
    horizontalScrollBar()->setRange(0, std::max(0, (m_nWidestLine + 1) * charWidth - viewport()->width()));
}

void CFollowTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CFollowTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const int height = LineHeight();
    const int ascent = fontMetrics().ascent();
    const int left = 2 - horizontalScrollBar()->value();
    const int top = GetTopLine();
    const std::vector<CFollowLine> lines = GetLines(top, GetVisibleLineCount() + 1);
    int widest = m_nWidestLine;
    QFont gapFont = font();
    gapFont.setItalic(true);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CFollowLine& line = lines[i];
        const QRect band(0, static_cast<int>(i) * height, viewport()->width(), height);
        const bool found = top + static_cast<int>(i) == m_nFound;
        const bool sideA = line.direction == kAtoB;
        QColor back = line.gap ? palette().color(QPalette::Base) : sideA ? kBackA : kBackB;
        QColor text = line.gap ? palette().color(QPalette::Dark) : sideA ? kTextA : kTextB;
        if (found) {
            back = palette().color(QPalette::Highlight);
            text = palette().color(QPalette::HighlightedText);
        }
        painter.fillRect(band, back);
        painter.setPen(text);
        painter.setFont(line.gap ? gapFont : font());
        // The ASCII form's tabs and newlines take no room of their own.
        QString shown = QString::fromLatin1(line.text.data(), static_cast<qsizetype>(line.text.size()));
        shown.replace(QLatin1Char('\t'), QStringLiteral("    "));
        shown.remove(QLatin1Char('\n'));
        painter.drawText(left, band.top() + ascent, shown);
        widest = std::max(widest, static_cast<int>(shown.size()));
    }
    if (widest != m_nWidestLine) {
        m_nWidestLine = widest;
        UpdateScrollBars();
    }
}
