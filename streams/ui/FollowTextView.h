#pragma once
// CFollowTextView: a followed stream's text, a page at a time. It paints only the lines in sight, read from
// CFollowText through cursors kept every kStep lines, so a stream of any size shows its first screen at once;
// the rest is indexed a slice at a time while the event loop is idle, and the scroll bar grows with it.
#include "streams/FollowText.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QTimer>

#include <vector>

class CFollowTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kStep = 64;
    // Side A (the client) and side B: text and background.
    static const QColor kTextA, kBackA, kTextB, kBackB;

    explicit CFollowTextView(QWidget* parent = nullptr);

    // Shows `text` from its first line (null: nothing); `text` must outlive its use here.
    void SetText(const CFollowText* text);
    // Lines indexed so far, and whether that is all of them.
    int GetLineCount() const { return m_nLines; }
    bool IsIndexed() const { return m_bIndexed; }
    // Indexes up to `lines` more lines now.
    void IndexMore(int lines);

    int GetTopLine() const;
    void ScrollToLine(int line);
    // `count` lines from `first` on (fewer at the end).
    std::vector<CFollowLine> GetLines(int first, int count) const;
    int GetVisibleLineCount() const;

    // Looks for `needle` (any case) in the lines after the found one (or from the top line), going round to
    // the first line; shows and marks the line found. False when no line holds it.
    bool Find(const QString& needle);
    int GetFoundLine() const { return m_nFound; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int LineHeight() const;
    void UpdateScrollBars();

    const CFollowText* m_pText = nullptr;
    // The cursor at the start of line k * kStep, and where indexing goes on.
    std::vector<CFollowCursor> m_checkpoints;
    CFollowCursor m_indexCursor;
    int m_nLines = 0;
    bool m_bIndexed = true;
    int m_nFound = -1;
    int m_nWidestLine = 0; // in characters, of the lines painted so far
    QTimer m_indexTimer;
};
