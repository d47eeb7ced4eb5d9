#pragma once
// CDragFrameOverlay: the drag frames of the docking code. In place of frames inverted on the screen, a
// mouse-transparent widget over the whole frame window paints them with a dense pattern brush and is
// repainted as the pointer moves.
#include <QRect>
#include <QWidget>

#include <vector>

class CDragFrameOverlay : public QWidget {
    Q_OBJECT
public:
    explicit CDragFrameOverlay(QWidget* frame);

    // Solid pattern rectangles (edge drags) and hollow ones (the docking drag, `border` pixels wide), in
    // the frame window's coordinates. An empty list hides the overlay.
    void SetFrames(std::vector<QRect> solid, std::vector<QRect> hollow = {}, int border = 3);
    void Clear() { SetFrames({}, {}); }
    const std::vector<QRect>& GetSolidFrames() const { return m_solid; }
    const std::vector<QRect>& GetHollowFrames() const { return m_hollow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QRect> m_solid;
    std::vector<QRect> m_hollow;
    int m_nBorder = 3;
};
