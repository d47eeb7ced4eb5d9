/*
 * Builds the colour page from its dialog template and ties each swatch and button to a profile key
 * through the kInfo table. OnInitDialog loads the colours from the profile into the swatches; a
 * button click goes through Choose, which asks for a colour, shows it and stores it. The Base
 * colour of a swatch's palette is the page's only copy of the colour shown.
 */
#include "settings/SetupColorPage.h"

#include "framework/MessageBox.h"
#include "framework/Profile.h"
#include "res/analyser/DialogTemplates.h"
#include "res/analyser/resource.h"
#include "settings/ProfileKeys.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <string_view>

namespace {
struct SwatchInfo {
    UINT swatchId;
    UINT buttonId;
    const char* key;
    COLORREF defaultColor;
};
// Indexed by Swatch, so the rows must keep the order of that enum. The size comes from kSwatches:
// an enumerator added without a row here would get a zeroed entry with a null key.
constexpr SwatchInfo kInfo[CSetupColorPage::kSwatches] = {
    {IDC_LIST_BK, IDC_CHOOSE_LIST_BK, ProfileKeys::kListViewColor, ProfileKeys::kListViewColorDefault},
    {IDC_LIST_TEXT, IDC_CHOOSE_LIST_TEXT, ProfileKeys::kListViewTextColor, ProfileKeys::kListViewTextColorDefault},
    {IDC_TREE_BK, IDC_CHOOSE_TREE_BK, ProfileKeys::kWorkSpaceColor, ProfileKeys::kWorkSpaceColorDefault},
    {IDC_TREE_TEXT, IDC_CHOOSE_TREE_TEXT, ProfileKeys::kWorkSpaceTextColor, ProfileKeys::kWorkSpaceTextColorDefault},
    {IDC_WARN_BK, IDC_CHOOSE_WARN_BK, ProfileKeys::kWarningRowColor, ProfileKeys::kWarningRowColorDefault},
    {IDC_WARN_TEXT, IDC_CHOOSE_WARN_TEXT, ProfileKeys::kWarningRowTextColor,
     ProfileKeys::kWarningRowTextColorDefault},
};

// An empty list control whose background is the colour shown: no items, no scroll bars, a sunken edge.
QListWidget* makeSwatch(QWidget* parent)
{
    auto* swatch = new QListWidget(parent);
    swatch->setViewMode(QListView::IconMode);
    swatch->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    swatch->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    swatch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    swatch->setLineWidth(2);
    // Keeps the swatch out of the tab order and stops a click from focusing it.
    swatch->setFocusPolicy(Qt::NoFocus);
    return swatch;
}
}

CSetupColorPage::CSetupColorPage()
    : CPropertyPage(ColorPageTemplate().caption, ColorPageTemplate().cx, ColorPageTemplate().cy)
{
    const CDialogUnits du(font());
    for (const CDialogItem& item : ColorPageTemplate().items) {
        const QRect rect = du.Rect(item.x, item.y, item.cx, item.cy);
        const std::string_view kind(item.kind);
        if (kind == "group") {
            (new QGroupBox(this))->setGeometry(rect);
        } else if (kind == "static") {
            (new QLabel(QString::fromLocal8Bit(item.text), this))->setGeometry(rect);
        } else {
            // The remaining items are matched by id against both columns of kInfo; an item whose
            // id is in neither creates no control.
            for (int i = 0; i < kSwatches; ++i) {
                if (item.id == kInfo[i].swatchId) {
                    m_swatches[i] = makeSwatch(this);
                    m_swatches[i]->setGeometry(rect);
                } else if (item.id == kInfo[i].buttonId) {
                    m_buttons[i] = new QPushButton(QString::fromLocal8Bit(item.text), this);
                    m_buttons[i]->setGeometry(rect);
                }
            }
        }
    }
    // The template must supply all six buttons: a slot that no item filled is still null here.
    connect(m_buttons[ListBk], &QPushButton::clicked, this, &CSetupColorPage::OnChooseListBk);
    connect(m_buttons[ListText], &QPushButton::clicked, this, &CSetupColorPage::OnChooseListText);
    connect(m_buttons[TreeBk], &QPushButton::clicked, this, &CSetupColorPage::OnChooseTreeBk);
    connect(m_buttons[TreeText], &QPushButton::clicked, this, &CSetupColorPage::OnChooseTreeText);
    connect(m_buttons[WarnBk], &QPushButton::clicked, this, &CSetupColorPage::OnChooseWarnBk);
    connect(m_buttons[WarnText], &QPushButton::clicked, this, &CSetupColorPage::OnChooseWarnText);
}

bool CSetupColorPage::OnInitDialog()
{
    for (int i = 0; i < kSwatches; ++i) {
        // The profile stores integers, so the colour is cast on the way in and back out; the white
        // default travels as 16777215.
        const auto color = static_cast<COLORREF>(
            GetProfileInt(ProfileKeys::kColorSection, kInfo[i].key, static_cast<int>(kInfo[i].defaultColor)));
        SetSwatchColor(static_cast<Swatch>(i), color);
    }
    return true;
}

void CSetupColorPage::Choose(Swatch swatch)
{
    // Every colour dialog opens on black, whatever the swatch shows.
    DWORD chosen = 0;
    // When the prompt returns false, both the swatch and the profile keep their old colour.
    if (!GetMessageSink()->PromptColor(RGB(0, 0, 0), chosen))
        return;
    SetSwatchColor(swatch, chosen);
    // Written at once: the colour stays even if the sheet is cancelled.
    WriteProfileInt(ProfileKeys::kColorSection, kInfo[swatch].key, static_cast<int>(chosen));
}

void CSetupColorPage::SetSwatchColor(Swatch swatch, COLORREF color)
{
    QListWidget* control = m_swatches[swatch];
    // Changes a copy of the palette and sets it back, so the other colour roles stay as they were.
    // The list paints its background on the viewport, which is why that is the widget to repaint.
    QPalette pal = control->palette();
    pal.setColor(QPalette::Base, ToQColor(color));
    control->setPalette(pal);
    control->viewport()->update();
}

COLORREF CSetupColorPage::GetSwatchColor(Swatch swatch) const
{
    // Reads back what SetSwatchColor put into the palette, so there is no second value to keep in
    // step.
    return FromQColor(m_swatches[swatch]->palette().color(QPalette::Base));
}
