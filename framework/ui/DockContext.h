#pragma once
// CDockContext: moves one bar between the dock bars and the floating state. StartDrag begins the docking
// drag: a drag frame follows the pointer, shaped as the bar would be where it would land; released over a
// side the bar docks there (in the row under the pointer or a new one), elsewhere it floats; Escape or a
// release without movement leaves everything as it was. ToggleDocking floats a docked bar and docks a
// floating one where it was docked last.
#include "framework/Types.h"

#include <QPoint>
#include <QRect>

class CControlBar;

class CDockContext {
public:
    explicit CDockContext(CControlBar* bar) : m_pBar(bar) {}

    void StartDrag(const QPoint& globalPos);
    void Move(const QPoint& globalPos);
    void EndDrag(const QPoint& globalPos);
    void CancelDrag();
    bool IsDragging() const { return m_bDragging; }
    void ToggleDocking();

    // Where the bar was docked last: dock bar id and row (0 when never docked).
    UINT GetLastDockId() const { return m_nLastDockId; }
    void RememberDocking();

    // The drag frame shown for a pointer at `globalPos`, in the frame's coordinates; `wouldFloat` tells
    // which shape it has.
    QRect DragFrameAt(const QPoint& globalPos, bool& wouldFloat) const;

private:
    CControlBar* m_pBar;
    bool m_bDragging = false;
    QPoint m_ptStart;       // global pointer position at the start
    QPoint m_ptGrab;        // pointer offset inside the bar
    UINT m_nLastDockId = 0;
    int m_nLastRow = -1;
    int m_nLastPos = 0;
    bool m_bLastAlone = true;   // it had its row to itself
};
