#include "widgets/FlatTabCtrl.h"

#include "framework/ui/Gdi.h"
#include "framework/ui/ScrollCodes.h"
#include "widgets/TabArrows.h"
#include "widgets/WidgetResources.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

using L = CFlatTabLayout;

namespace {
QString ToQString(const CString& text)
{
    return QString::fromLocal8Bit(text.GetString());
}
}

CFlatTabCtrl::CFlatTabCtrl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pArrows = new CTabArrows(this);
    connect(m_pArrows, &CTabArrows::scrollRequested, this, &CFlatTabCtrl::OnHScroll);
    m_brActive = QBrush(GetSysQColor(COLOR_WINDOW));
    PrepareTabFonts();
    // Sees the key presses of the pages, to switch tabs with Ctrl+Page Up / Page Down.
    qApp->installEventFilter(this);
}

CFlatTabCtrl::~CFlatTabCtrl()
{
    qApp->removeEventFilter(this);
    for (auto& tab : m_tabs)
        delete tab->pPage.data();
}

bool CFlatTabCtrl::Create(int nMode, const QRect& rect, QWidget* pParent, int nId)
{
    if (nMode != FTS_FLAT)
        return false;
    setParent(pParent);
    m_nId = nId;
    setGeometry(rect);
    show();
    return true;
}

QWidget* CFlatTabCtrl::GetPage(int nTab) const
{
    return nTab >= 0 && nTab < GetTabCount() ? m_tabs[static_cast<std::size_t>(nTab)]->pPage.data() : nullptr;
}

QRect CFlatTabCtrl::GetTabRect(int nTab) const
{
    return nTab >= 0 && nTab < GetTabCount() ? m_tabs[static_cast<std::size_t>(nTab)]->rect : QRect();
}

CString CFlatTabCtrl::GetTabLabel(int nTab) const
{
    return nTab >= 0 && nTab < GetTabCount() ? m_tabs[static_cast<std::size_t>(nTab)]->label : CString();
}

void CFlatTabCtrl::PrepareTabFonts()
{
    const int scrollExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_nTabHeight = scrollExtent + 2;

    // The default GUI font's size in "Arial", made smaller until its text fits the tab with a pixel
    // to spare above and below.
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Arial"));
    int nPixels = QFontInfo(QApplication::font()).pixelSize();
    font.setPixelSize(std::max(1, nPixels));
    while (nPixels > 1 && QFontMetrics(font).height() + 2 > m_nTabHeight) {
        --nPixels;
        font.setPixelSize(nPixels);
    }
    m_fontTab = font;
    m_fontActiveTab = font;
    m_fontActiveTab.setWeight(QFont::Bold);
}

void CFlatTabCtrl::AddTab(QWidget* pPage, const CString& label, int nImage)
{
    auto item = std::make_unique<TabItem>();
    item->label = label;
    item->displayLabel = label;
    item->nImage = nImage;
    item->pPage = pPage;
    if (pPage && pPage->parentWidget() != this)
        pPage->setParent(this);
    m_tabs.push_back(std::move(item));

    RecalcTabLayout();
    if (GetTabCount() == 1)
        SetActiveTab(0);
    if (pPage && pPage != GetPage(m_nActiveTab))
        pPage->hide();
}

void CFlatTabCtrl::PlacePage(QWidget* pPage, int nWidth)
{
    if (pPage)
        pPage->setGeometry(m_rectPages.x(), m_rectPages.y(), std::max(0, nWidth), m_rectPages.height());
}

void CFlatTabCtrl::RecalcTabLayout()
{
    const int scrollExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const L::Geometry g = L::Compute(rect(), m_nMargin, m_nTabHeight, 2 * scrollExtent);
    m_rectStrip = g.strip;
    m_rectPages = g.pageArea;
    m_pArrows->setGeometry(g.arrows);
    m_pArrows->setVisible(!g.arrows.isEmpty());
    for (auto& tab : m_tabs)
        PlacePage(tab->pPage, m_rectPages.width() - 1);
    MeasureTabs();
    ClampTabScroll();
    update();
}

void CFlatTabCtrl::MeasureTabs()
{
    // Measured in the bold font, so that the active tab's text always fits.
    const QFontMetrics fm(m_fontActiveTab);
    std::vector<int> textWidths;
    textWidths.reserve(m_tabs.size());
    for (const auto& tab : m_tabs)
        textWidths.push_back(fm.horizontalAdvance(ToQString(tab->displayLabel)));
    const L::Tabs tabs = L::Measure(textWidths, m_rectStrip, m_nScrollOffset, m_nTabHeight);
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i]->rect = tabs.rects[i];
        m_tabs[i]->nWidth = textWidths[i] + L::kTextPadding;
    }
    m_nTotalWidth = tabs.totalWidth;
}

void CFlatTabCtrl::ClampTabScroll()
{
    if (m_tabs.empty()) {
        m_pArrows->EnableArrow(CTabArrows::Left, false);
        m_pArrows->EnableArrow(CTabArrows::Right, false);
        m_nScrollOffset = m_nMaxOffset = 0;
        return;
    }
    m_nMaxOffset = L::MaxOffset(m_rectStrip, m_nTotalWidth);
    const int nOffset = std::clamp(m_nScrollOffset, 0, m_nMaxOffset);
    m_pArrows->EnableArrow(CTabArrows::Left, nOffset != 0);
    m_pArrows->EnableArrow(CTabArrows::Right, nOffset != m_nMaxOffset);
    if (nOffset != m_nScrollOffset) {
        m_nScrollOffset = nOffset;
        MeasureTabs();
        update(m_rectStrip);
    }
}

void CFlatTabCtrl::OnHScroll(int nSBCode)
{
    int nOffset = m_nScrollOffset;
    if (nSBCode == SB_LINELEFT) {
        nOffset -= L::kScrollStep;
    } else if (nSBCode == SB_LINERIGHT) {
        nOffset += L::kScrollStep;
    } else {
        ClampTabScroll();
        return;
    }
    nOffset = std::clamp(nOffset, 0, m_nMaxOffset);
    if (nOffset == m_nScrollOffset)
        return;
    m_nScrollOffset = nOffset;
    MeasureTabs();
    update(m_rectStrip);
    // Each arrow stays usable exactly while there is room to scroll its way.
    m_pArrows->EnableArrow(CTabArrows::Left, m_nScrollOffset != 0);
    m_pArrows->EnableArrow(CTabArrows::Right, m_nScrollOffset != m_nMaxOffset);
}

bool CFlatTabCtrl::SetActiveTab(int nTab)
{
    if (nTab < 0 || nTab >= GetTabCount())
        return false;
    if (nTab == m_nActiveTab)
        return true;
    if (QWidget* pOld = GetPage(m_nActiveTab))
        pOld->hide();
    m_nActiveTab = nTab;

    if (QWidget* pPage = GetPage(nTab)) {
        // The strip below the page is the only horizontal bar; pages never show one of their own.
        if (auto* pArea = qobject_cast<QAbstractScrollArea*>(pPage))
            pArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pPage->show();
        // Sized twice, so that the page always learns its size even when it did not change.
        PlacePage(pPage, m_rectPages.width());
        PlacePage(pPage, m_rectPages.width() - 1);
    }
    EnsureTabVisible();
    update();
    if (QWidget* pPage = GetPage(nTab))
        pPage->setFocus();
    return true;
}

void CFlatTabCtrl::EnsureTabVisible()
{
    if (m_rectStrip.isEmpty() || m_nActiveTab < 0)
        return;
    m_nScrollOffset = L::OffsetToShow(GetTabRect(m_nActiveTab), m_rectStrip, m_nScrollOffset);
    MeasureTabs();
    ClampTabScroll();
}

int CFlatTabCtrl::TabFromPoint(const QPoint& pt) const
{
    for (int i = 0; i < GetTabCount(); ++i) {
        if (L::Contains(GetTabRect(i), pt))
            return i;
    }
    return -1;
}

void CFlatTabCtrl::PassToParent(QMouseEvent* event)
{
    QWidget* pParent = parentWidget();
    if (!pParent)
        return;
    const QPointF pos = mapTo(pParent, event->position());
    QMouseEvent forwarded(event->type(), pos, event->scenePosition(), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(pParent, &forwarded);
}

void CFlatTabCtrl::mousePressEvent(QMouseEvent* event)
{
    // Other buttons travel on to the parent as usual (a pane's context menu, for one).
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint pt = event->position().toPoint();
    const int nTab = TabFromPoint(pt);
    if (nTab >= 0) {
        // Tabs scrolled out of the strip can still contain the point; they do not count.
        if (nTab != m_nActiveTab && L::Contains(m_rectStrip, pt)) {
            SetActiveTab(nTab);
            emit ZQM_ONCHANGE_ACTIVE_TAB(nTab);
        }
        return;
    }
    // Empty strip: the parent gets the click, so a docking pane can be dragged by it.
    if (pt.y() >= m_nTabHeight)
        PassToParent(event);
}

void CFlatTabCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint pt = event->position().toPoint();
    if (TabFromPoint(pt) < 0 && pt.y() >= m_nTabHeight)
        PassToParent(event);
}

bool CFlatTabCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Page Up / Page Down pressed in the control or one of its pages; the key then goes on as usual.
    if (event->type() != QEvent::KeyPress || m_nActiveTab < 0 || !watched->isWidgetType())
        return false;
    auto* pKey = static_cast<QKeyEvent*>(event);
    if (!(pKey->modifiers() & Qt::ControlModifier) ||
        (pKey->key() != Qt::Key_PageUp && pKey->key() != Qt::Key_PageDown))
        return false;
    auto* pTarget = static_cast<QWidget*>(watched);
    if (pTarget != this && !isAncestorOf(pTarget))
        return false;
    // A key the first receiver ignores travels on to its parents; act on its first delivery only.
    QWidget* pFocus = QApplication::focusWidget();
    if (pFocus && pTarget != pFocus)
        return false;

    const int nCount = GetTabCount();
    const int nTab = pKey->key() == Qt::Key_PageUp ? (m_nActiveTab + nCount - 1) % nCount : (m_nActiveTab + 1) % nCount;
    if (nTab != m_nActiveTab) {
        SetActiveTab(nTab);
        emit ZQM_ONCHANGE_ACTIVE_TAB(nTab);
    }
    return false;
}

void CFlatTabCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcTabLayout();
}

void CFlatTabCtrl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        m_brActive = QBrush(GetSysQColor(COLOR_WINDOW));
        update();
        break;
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
        PrepareTabFonts();
        RecalcTabLayout();
        break;
    default:
        break;
    }
}

void CFlatTabCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CWidgetResources& res = CWidgetResources::Get();
    const QRect client = rect();
    const QColor dkShadow = GetSysQColor(COLOR_3DDKSHADOW);
    const QColor highlight = GetSysQColor(COLOR_BTNHIGHLIGHT);
    const int stripTop = m_rectStrip.y();

    // The pages cover the page area; what they leave free shows the face colour.
    p.fillRect(m_rectPages, res.GetFaceBrush());
    // The band of the strip, with the dark line along its top edge.
    p.fillRect(L::FromLTRB(0, stripTop - m_nMargin, client.width(), client.height()), res.GetFaceBrush());
    p.setPen(QPen(dkShadow, 1));
    p.drawLine(0, stripTop, client.width() - 1, stripTop);

    // Frame of the page area: raised outer edges, a face band, then a sunken edge around the pages.
    QRect frame = L::FromLTRB(0, 0, client.width(), stripTop + 1);
    Draw3dRect(p, frame, highlight, dkShadow);
    frame.adjust(1, 1, -1, -1);
    Draw3dRect(p, frame, GetSysQColor(COLOR_3DLIGHT), GetSysQColor(COLOR_BTNSHADOW));
    frame.adjust(1, 1, -1, -1);
    if (!frame.isEmpty()) {
        const int m = m_nMargin;
        p.fillRect(QRect(frame.x(), frame.y(), frame.width(), m), res.GetFaceBrush());
        p.fillRect(QRect(frame.x(), L::Bottom(frame) - m, frame.width(), m), res.GetFaceBrush());
        p.fillRect(QRect(frame.x(), frame.y(), m, frame.height()), res.GetFaceBrush());
        p.fillRect(QRect(L::Right(frame) - m, frame.y(), m, frame.height()), res.GetFaceBrush());
        if (m > 2)
            frame.adjust(m - 2, m - 2, -(m - 2), -(m - 2));
        Draw3dRect(p, frame, dkShadow, highlight);
    }

    if (2 * m_nMargin + 1 >= m_rectStrip.width() || 2 * m_nMargin + 1 >= m_rectStrip.height())
        return;
    p.setClipRect(m_rectStrip);
    p.setBrush(res.GetFaceBrush());
    p.setPen(QPen(dkShadow, 1));
    p.setFont(m_fontTab);
    for (int i = 0; i < GetTabCount(); ++i) {
        if (i != m_nActiveTab)
            DrawTab(p, i);
    }
    if (m_nActiveTab >= 0) {
        p.setBrush(m_brActive);
        p.setFont(m_fontActiveTab);
        DrawTab(p, m_nActiveTab);
        // Joins the active tab to the page above it.
        const QRect active = GetTabRect(m_nActiveTab);
        p.setPen(QPen(GetSysQColor(COLOR_WINDOW), 1));
        p.drawLine(active.x() + 1, stripTop, L::Right(active) - 1, stripTop);
    }
}

void CFlatTabCtrl::DrawTab(QPainter& p, int nTab)
{
    const QRect r = GetTabRect(nTab);
    const int h = m_nTabHeight;
    const int left = r.x(), top = r.y(), right = L::Right(r), bottom = L::Bottom(r);
    const QPoint shape[] = {{left, top}, {left + h / 2, bottom - 1}, {right - h / 2, bottom - 1}, {right, top}};
    p.drawPolygon(shape, 4);

    const QPen outline = p.pen();
    p.setPen(GetSysQColor(nTab == m_nActiveTab ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    p.drawText(L::FromLTRB(left, top, right, bottom - 1), Qt::AlignCenter | Qt::TextSingleLine,
               ToQString(m_tabs[static_cast<std::size_t>(nTab)]->displayLabel));
    p.setPen(outline);
}
