#pragma once
// CNetworkAdaptersDlg: the "Info" dialog: every IPv4 address of every adapter the capture library reports,
// with its net mask and broadcast address, read afresh each time the dialog opens.
#include <QDialog>

class CDeviceListSource;
class QTableWidget;

class CNetworkAdaptersDlg : public QDialog {
    Q_OBJECT
public:
    // Header texts, trailing blanks included: a column is half again as wide as its header text.
    static constexpr const char* kHeaders[4] = {
        "Device Description     ", "Ip Address      ", "Net Mask        ", "Broadaddr       "};
    static constexpr int kAdapterImage = 3; // of bitmap strip 134

    // Modal over `parent`; the adapters come from `source` (null: the capture library).
    explicit CNetworkAdaptersDlg(QWidget* parent = nullptr, CDeviceListSource* source = nullptr);

    // Lists the addresses; false, after telling the user, when the library failed or reported no interface.
    bool OnInitDialog();
    // Lists the addresses and shows the dialog until OK.
    int DoModal();

    QTableWidget* GetList() const { return m_list; }

private:
    void AddRow(const char* description, const char* address, const char* mask, const char* broadcast);

    CDeviceListSource* m_pSource;
    QTableWidget* m_list = nullptr; // control 1002
};
