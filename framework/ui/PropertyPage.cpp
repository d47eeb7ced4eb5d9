/*
 * Sizes a page from dialog units of its own font and guards its one-time initialisation.
 */
#include "framework/ui/PropertyPage.h"

#include "framework/ui/Gdi.h"

CPropertyPage::CPropertyPage(const CString& caption, int cx, int cy, QWidget* parent)
    : QWidget(parent), m_strCaption(caption)
{
    const CDialogUnits du(font());
    setFixedSize(du.X(cx), du.Y(cy));
}

void CPropertyPage::EnsureInitDialog()
{
    if (m_bInitialized)
        return;
    // Set before the call, so a nested call from OnInitDialog returns at once.
    m_bInitialized = true;
    OnInitDialog();
}
