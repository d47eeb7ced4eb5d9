#pragma once
// CAdapterComboBox: the adapter bar's drop-down list of adapters, drawing its own items: an adapter icon
// in a 20-pixel strip on the left, then the description, white on grey for the focused item.
#include <QComboBox>

class CAdapterComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 20;
    static constexpr int kItemWidth = 100;

    explicit CAdapterComboBox(QWidget* parent = nullptr);

    // Draws item `index` into `rect`; nothing for index -1.
    void DrawItem(QPainter& painter, const QRect& rect, int index, bool focus) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
