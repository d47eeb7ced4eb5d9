/*
 * Builds a fixed-size modal dialog around a tab control and starts its pages lazily. A page's
 * EnsureInitDialog runs when its tab becomes current or when the sheet is shown with it, and OK
 * then calls OnOK on the pages that were started. Tabs and m_pages are matched by index alone, so
 * both must keep the same order. Signals of the tab control are blocked wherever a tab change must
 * not start a page by itself.
 */
#include "framework/ui/PropertySheet.h"

#include "framework/ui/Gdi.h"
#include "framework/ui/PropertyPage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CPropertySheet::CPropertySheet(const CString& caption, QWidget* parent, int selectPage)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_nStartPage(selectPage), m_tabs(new QTabWidget(this)), m_btnOk(new QPushButton(QStringLiteral("OK"), this)),
      m_btnCancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_btnApply(new QPushButton(QStringLiteral("&Apply"), this))
{
    setWindowTitle(QString::fromLocal8Bit(caption.GetString()));
    setModal(true);

    // Buttons of 50 x 14 dialog units, 4 apart, along the bottom right as the platform sheet has them.
    const CDialogUnits du(font());
    for (QPushButton* button : {m_btnOk, m_btnCancel, m_btnApply}) {
        button->setFixedSize(du.X(50), du.Y(14));
        // Otherwise a focused button would become the default one, and Enter would press it
        // instead of OK.
        button->setAutoDefault(false);
    }
    m_btnOk->setDefault(true);
    m_btnApply->setEnabled(false);
    connect(m_btnOk, &QPushButton::clicked, this, &CPropertySheet::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &CPropertySheet::reject);
    connect(m_btnApply, &QPushButton::clicked, this, [this] { SetModified(false); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The index is -1 when no tab is left, and GetPage throws on an index out of range.
        if (index >= 0 && index < GetPageCount())
            GetPage(index)->EnsureInitDialog();
    });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(du.X(4));
    buttons->addStretch(1);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnApply);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(du.X(7), du.Y(7), du.X(7), du.Y(7));
    layout->setSpacing(du.Y(7));
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so it follows the pages' fixed sizes and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // The page's position here becomes its tab index, so both additions belong together.
    m_pages.push_back(page);
    // Adding the first tab makes it current; the page starts when the sheet is shown.
    const QSignalBlocker blocker(m_tabs);
    m_tabs->addTab(page, QString::fromLocal8Bit(page->GetCaption().GetString()));
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    const int index = m_tabs->currentIndex();
    return index >= 0 && index < GetPageCount() ? GetPage(index) : nullptr;
}

void CPropertySheet::SetActivePage(int index)
{
    m_tabs->setCurrentIndex(index);
    // Selecting the tab that is already current emits no signal, so the page is started here as
    // well; after a signal this second call does nothing.
    if (isVisible() && GetActivePage())
        GetActivePage()->EnsureInitDialog();
}

void CPropertySheet::SetModified(bool changed)
{
    m_btnApply->setEnabled(changed);
}

int CPropertySheet::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QPushButton* CPropertySheet::GetButton(int id) const
{
    switch (id) {
    case IDOK: return m_btnOk;
    case IDCANCEL: return m_btnCancel;
    case ID_APPLY_NOW: return m_btnApply;
    default: return nullptr;
    }
}

void CPropertySheet::accept()
{
    // Pages that were never started are skipped, since their OnInitDialog has not run. With three
    // pages and only the first visited, a single OnOK is called, before the dialog closes.
    for (CPropertyPage* page : m_pages)
        if (page->IsInitialized())
            page->OnOK();
    QDialog::accept();
}

void CPropertySheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The start page is applied at the first show only: -1 marks it as used, so showing the sheet
    // again keeps the current tab. An index out of range leaves the tab as it is.
    if (m_nStartPage >= 0 && m_nStartPage < GetPageCount()) {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_nStartPage);
        m_nStartPage = -1;
    }
    if (CPropertyPage* page = GetActivePage())
        page->EnsureInitDialog();
}
