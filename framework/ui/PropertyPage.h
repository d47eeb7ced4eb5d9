#pragma once
// CPropertyPage: one page of a property sheet. A page builds its controls when it is constructed; the
// sheet runs its OnInitDialog the first time the page is shown, and its OnOK when the sheet ends with OK.
#include "framework/String.h"

#include <QWidget>

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    // `caption` is the text of the page's tab; cx, cy its size in dialog units of the page's font.
    CPropertyPage(const CString& caption, int cx, int cy, QWidget* parent = nullptr);

    const CString& GetCaption() const { return m_strCaption; }
    bool IsInitialized() const { return m_bInitialized; }
    // Runs OnInitDialog once.
    void EnsureInitDialog();

    virtual bool OnInitDialog() { return true; }
    // The sheet ended with OK.
    virtual void OnOK() {}

private:
    CString m_strCaption;
    bool m_bInitialized = false;
};
