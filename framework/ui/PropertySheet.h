#pragma once
// CPropertySheet: a modal dialog of tabbed pages with OK, Cancel and Apply. Apply is enabled only when a
// page marks itself changed (SetModified); OK and Cancel end the sheet.
#include "framework/MessageBox.h"
#include "framework/String.h"

#include <QDialog>

#include <vector>

class CPropertyPage;
class QPushButton;
class QTabWidget;

enum : int { ID_APPLY_NOW = 0x3021 };

class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    // Modal over `parent`; `selectPage` is the page shown first.
    explicit CPropertySheet(const CString& caption, QWidget* parent = nullptr, int selectPage = 0);

    // Pages stay owned by the caller; add them before the sheet is shown.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const { return m_pages.at(static_cast<std::size_t>(index)); }
    CPropertyPage* GetActivePage() const;
    void SetActivePage(int index);
    // Marks the sheet changed or unchanged: Apply follows.
    void SetModified(bool changed = true);

    // Shows the sheet modally; IDOK or IDCANCEL.
    int DoModal();

    QTabWidget* GetTabControl() const { return m_tabs; }
    // The button IDOK, IDCANCEL or ID_APPLY_NOW.
    QPushButton* GetButton(int id) const;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<CPropertyPage*> m_pages;
    int m_nStartPage;
    QTabWidget* m_tabs;
    QPushButton* m_btnOk;
    QPushButton* m_btnCancel;
    QPushButton* m_btnApply;
};
