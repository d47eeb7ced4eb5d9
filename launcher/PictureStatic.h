#pragma once
// CPictureStatic: a static control that shows a bitmap resource centred in a sunken frame (a sunken static
// with a static edge). A frame larger than the picture continues the picture's outermost rows and columns
// outwards, so the picture seems to fill it; a smaller one shows the picture's middle.
#include "framework/Types.h"

#include <QImage>
#include <QWidget>

class CPictureStatic : public QWidget {
    Q_OBJECT

public:
    // Width of the two nested sunken edges around the picture.
    static constexpr int kEdge = 2;

    explicit CPictureStatic(QWidget* parent = nullptr);

    // False, and an empty frame, when the bitmap resource is missing.
    bool SetBitmap(UINT bitmapId);
    const QImage& GetBitmap() const { return m_image; }
    // Where the picture lies in the widget, in its own pixel size.
    QRect GetImageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};
