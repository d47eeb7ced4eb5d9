#pragma once
// CAdapterInfo: one adapter the user can choose, as the capture library listed it.
#include "framework/Object.h"
#include "framework/String.h"

class CAdapterInfo : public CObject {
public:
    CString GetDescription() const { return m_strDescription; }
    CString GetName() const { return m_strName; }
    void SetDescription(CString description) { m_strDescription = std::move(description); }
    void SetName(CString name) { m_strName = std::move(name); }

private:
    CString m_strDescription; // the text offered in the adapter list
    CString m_strName;        // the device name the library opens
};
