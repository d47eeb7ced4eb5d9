#pragma once
// CTabArrows: the pair of arrow buttons at the left end of the flat tab strip, drawn like the end buttons
// of a horizontal scroll bar. Each arrow can be disabled on its own; holding an arrow down repeats it.
#include <QTimer>
#include <QWidget>

class CTabArrows : public QWidget {
    Q_OBJECT
public:
    explicit CTabArrows(QWidget* parent = nullptr);

    enum Arrow { Left, Right };
    void EnableArrow(Arrow arrow, bool bEnable);
    bool IsArrowEnabled(Arrow arrow) const { return m_bEnabled[arrow]; }
    // The button rectangle of an arrow in this widget's coordinates.
    QRect ArrowRect(Arrow arrow) const;

signals:
    // A scroll request: SB_LINELEFT or SB_LINERIGHT.
    void scrollRequested(int nSBCode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Repeat();
    void Release();

    bool m_bEnabled[2] = {false, false};
    int m_nPressed = -1;        // arrow held down, or -1
    bool m_bPressedInside = false;
    QTimer m_repeat;
};
