#include "panes/ExplorerTreeCtrl.h"

#include "decode/FieldByteRange.h"
#include "decode/FilterFrame.h"
#include "framework/ui/ControlBar.h"
#include "framework/ui/FrameWnd.h"
#include "framework/ui/WindowMessage.h"
#include "framework/ui/WindowStyles.h"
#include "res/analyser/TreeImages.h"
#include "res/analyser/resource.h"
#include "panes/CommandMenu.h"
#include "streams/StreamAnalysis.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include <vector>

namespace {
CString ItemText(const QTreeWidgetItem* item)
{
    return CString(item->text(0).toLocal8Bit().toStdString());
}

// Where an item keeps the field it stands for (an index into the field table).
constexpr int kFieldRole = Qt::UserRole + 1;
}

CExplorerTreeCtrl::CExplorerTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(kTreeImageWidth, kTreeImageHeight));
    setFrameShape(QFrame::NoFrame);
    // Labels are cut at the pane's edge, not elided: they stay readable up to the last visible letter, and
    // painting skips the eliding text layout.
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    // A double click keeps the tree's own expand and collapse and reports nothing; a right click selects the
    // item (outlining its bytes as any selection does) and opens its context menu.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CExplorerTreeCtrl::OnSelChanged);
}

bool CExplorerTreeCtrl::Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nId)
{
    if (!pParent)
        return false;
    setParent(pParent);
    setGeometry(rect);
    m_nId = nId;
    setObjectName(QStringLiteral("explorerTree"));
    setVisible((dwStyle & WS_VISIBLE) != 0);
    return true;
}

void CExplorerTreeCtrl::SetupImages()
{
    const QPixmap strip = ExplorerTreeStrip();
    m_images.clear();
    for (int i = 0; i < strip.width() / kTreeImageWidth; ++i)
        m_images.emplace_back(strip.copy(i * kTreeImageWidth, 0, kTreeImageWidth, kTreeImageHeight));
}

void CExplorerTreeCtrl::SetColors(COLORREF background, COLORREF text)
{
    m_clrBk = background;
    m_clrText = text;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ToQColor(background));
    pal.setColor(QPalette::Window, ToQColor(background));
    pal.setColor(QPalette::Text, ToQColor(text));
    setPalette(pal);
    viewport()->update();
}

QTreeWidgetItem* CExplorerTreeCtrl::InsertItem(const CString& text, int image, QTreeWidgetItem* parent)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, QString::fromLocal8Bit(text.GetString()));
    if (image >= 0 && image < GetImageCount())
        item->setIcon(0, m_images[static_cast<std::size_t>(image)]);
    return item;
}

CFrameWnd* CExplorerTreeCtrl::GetReportFrame() const
{
    // The pane's main frame, also while the pane floats in its own tool window: selecting a field then
    // still outlines its bytes.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* bar = qobject_cast<CControlBar*>(w))
            return bar->GetDockingFrame();
        if (auto* frame = qobject_cast<CFrameWnd*>(w))
            return frame;
    }
    return nullptr;
}

void CExplorerTreeCtrl::ClearPacket()
{
    clear();
    m_frame.clear();
    m_analysis = {};
    m_position = -1;
}

void CExplorerTreeCtrl::OnSelChanged()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* top = topLevelItem(0);
    if (selected.isEmpty() || !top || selected.first() == top)
        return;
    QTreeWidgetItem* item = selected.first();
    const CString itemText = ItemText(item);
    const CString parentText = item->parent() ? ItemText(item->parent()) : CString();
    const CString topText = ItemText(top);

    // The range comes from the frame on show, not from a packet looked up again by the number in the text.
    CFrameWnd* frame = GetReportFrame();
    int first = 0, last = 0;
    if (frame && GetFieldByteRange(m_frame, topText, parentText, itemText, first, last))
        SendMessage(frame, WM_SHOW_BYTE_RANGE, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
}

void CExplorerTreeCtrl::SetItemField(QTreeWidgetItem* item, const CFilterField* field)
{
    const auto fields = GetFilterFields();
    if (field)
        item->setData(0, kFieldRole, static_cast<int>(field - fields.data()));
    else
        item->setData(0, kFieldRole, QVariant());
}

const CFilterField* CExplorerTreeCtrl::GetItemField(const QTreeWidgetItem* item)
{
    const QVariant data = item ? item->data(0, kFieldRole) : QVariant();
    const auto fields = GetFilterFields();
    bool ok = false;
    const int index = data.toInt(&ok);
    return data.isValid() && ok && index >= 0 && index < static_cast<int>(fields.size())
               ? &fields[static_cast<std::size_t>(index)]
               : nullptr;
}

const CFilterField* CExplorerTreeCtrl::GetSelectedField() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : GetItemField(selected.first());
}

CString CExplorerTreeCtrl::GetSelectedExpression() const
{
    return DescribeSelected(true);
}

CString CExplorerTreeCtrl::GetSelectedValue() const
{
    return DescribeSelected(false);
}

CString CExplorerTreeCtrl::DescribeSelected(bool expression) const
{
    const CFilterField* field = GetSelectedField();
    if (!field || m_frame.empty())
        return {};
    const int length = static_cast<int>(m_frame.size());
    CFilterFrame frame(m_frame.data(), length, 0, length);
    if (const CStreamAnalysis* analysis = m_analysis ? m_analysis() : nullptr;
        analysis && m_position >= 0 && m_position < analysis->GetFrameCount())
        frame.SetStreamAnalysis(analysis, m_position);
    if (expression)
        return FieldFilterExpression(*field, frame);
    return ReadFieldText(*field, frame);
}

QMenu* CExplorerTreeCtrl::CreateItemMenu(QWidget* parent)
{
    CFrameWnd* frame = GetReportFrame();
    CCommandRouting routing;
    if (frame) {
        routing.isEnabled = [frame](UINT id) { return frame->IsCommandEnabled(id); };
        routing.send = [frame](UINT id) { frame->SendCommand(id); };
    }
    auto* menu = new QMenu(parent);
    AddCommandItem(menu, QStringLiteral("Apply as Filter"), ID_CONTEXT_APPLY_FILTER, routing);
    AddCommandItem(menu, QStringLiteral("Prepare as Filter"), ID_CONTEXT_PREPARE_FILTER, routing);
    menu->addSeparator();
    QMenu* copy = menu->addMenu(QStringLiteral("Copy"));
    AddCommandItem(copy, QStringLiteral("Value"), ID_CONTEXT_COPY_VALUE, routing);
    AddCommandItem(copy, QStringLiteral("Field Name"), ID_CONTEXT_COPY_FIELD_NAME, routing);
    EnableSubmenuByItems(copy);
    return menu;
}

void CExplorerTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu is for the selected item; from the mouse for the item under the pointer.
    QTreeWidgetItem* item = event->reason() == QContextMenuEvent::Mouse ? itemAt(event->pos()) : currentItem();
    if (!item)
        return;
    setCurrentItem(item);
    ExecContextMenu(CreateItemMenu(this), event->globalPos());
}
