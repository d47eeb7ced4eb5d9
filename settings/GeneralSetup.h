#pragma once
// CGeneralSetup: the settings sheet, with the buffer page first and the colour page second.
#include "framework/ui/PropertySheet.h"
#include "settings/BufferSetupPage.h"
#include "settings/SetupColorPage.h"

class CGeneralSetup : public CPropertySheet {
    Q_OBJECT
public:
    explicit CGeneralSetup(const CString& caption, QWidget* parent = nullptr, int selectPage = 0);

    CBufferSetupPage m_pageBuffer;
    CSetupColorPage m_pageColor;
};
