/*
 * Draws the closed field and the rows of the open list with one routine, DrawItem, so that both
 * look alike. The list view gets there through an item delegate, the closed field through
 * paintEvent with the current index. Only the row number is taken from the model; the text is
 * looked up in the combo box.
 */
#include "capture/AdapterComboBox.h"

#include "framework/ui/Gdi.h"
#include "res/analyser/Artwork.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {
class CAdapterItemDelegate : public QStyledItemDelegate {
public:
    explicit CAdapterItemDelegate(CAdapterComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {CAdapterComboBox::kItemWidth, CAdapterComboBox::kItemHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The item under the pointer or the keyboard in the open list is the focused one.
        const bool focus = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        m_combo->DrawItem(*painter, option.rect, index.row(), focus);
    }

private:
    CAdapterComboBox* m_combo;
};
}

CAdapterComboBox::CAdapterComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new CAdapterItemDelegate(this));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(10);
}

QSize CAdapterComboBox::sizeHint() const
{
    QSize size = QComboBox::sizeHint();
    // At least 20 + 4 = 24 pixels; a taller hint from the base class stands.
    size.setHeight(std::max(size.height(), kItemHeight + 4));
    return size;
}

void CAdapterComboBox::DrawItem(QPainter& painter, const QRect& rect, int index, bool focus) const
{
    // With nothing selected, paintEvent passes -1.
    if (index < 0 || index >= count())
        return;
    QRect textRect = rect;
    // The strip left of the text is not filled here: its background is the caller's. The shifted
    // icon covers pixels 4 to 19 of it, right up to the text at 20.
    textRect.setLeft(rect.left() + 20);
    painter.save();
    painter.fillRect(textRect, focus ? QColor(100, 100, 100) : QColor(Qt::white));
    painter.setPen(focus ? Qt::white : Qt::black);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
    const QPixmap icon = AdapterBitmap().copy(0, 0, 16, 16);
    if (rect.height() == 16)
        painter.drawPixmap(rect.left(), rect.top(), icon);
    else
        painter.drawPixmap(rect.left() + 4, rect.top() + 1, icon);
    painter.restore();
}

void CAdapterComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // DrawItem leaves the icon strip unfilled and draws nothing for index -1, so the whole field
    // is whitened first.
    painter.fillRect(edit.adjusted(0, 0, 0, 0), Qt::white);
    DrawItem(painter, edit, currentIndex(), hasFocus());
}
