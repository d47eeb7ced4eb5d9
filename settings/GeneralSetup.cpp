/*
 * Adds the sheet's own member pages, buffer page before colour page.
 */
#include "settings/GeneralSetup.h"

CGeneralSetup::CGeneralSetup(const CString& caption, QWidget* parent, int selectPage)
    : CPropertySheet(caption, parent, selectPage)
{
    AddPage(&m_pageBuffer);
    AddPage(&m_pageColor);
}
