#pragma once
// CRemoteCaptureDlg: "Remote host (SSH)...": the host, port, user, identity file, remote interface (listed from
// the host when it answers), capture filter and remote command of a capture over SSH, kept per host in the
// profile. The filter leaves out the capture's own SSH connection unless the user removes that part.
#include "capture/RemoteCapture.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CRemoteCaptureDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kListEntry = "Remote host (SSH)...";
    static constexpr const char* kSection = "Remote Capture";

    explicit CRemoteCaptureDlg(QWidget* parent = nullptr);

    // The settings kept for the host and port of `url` (ssh://...), completed from the URL.
    static CRemoteTarget Load(const std::string& url);
    // Keeps the target's settings for its host and port, and the host as the last one used.
    static bool Save(const CRemoteTarget& target);

    // The target the fields describe (valid once accepted).
    CRemoteTarget GetTarget() const;
    // Fills the fields from a target.
    void SetTarget(const CRemoteTarget& target);
    // Asks the host for its interfaces, off the window's thread; then fills the list, or shows why it could
    // not, and emits listed.
    void ListInterfaces();

signals:
    void listed();

public:

    void accept() override;

    QComboBox* GetHost() const { return m_host; }
    QSpinBox* GetPort() const { return m_port; }
    QLineEdit* GetUser() const { return m_user; }
    QLineEdit* GetIdentity() const { return m_identity; }
    QComboBox* GetInterface() const { return m_interface; }
    QLineEdit* GetFilter() const { return m_filter; }
    QLineEdit* GetCommand() const { return m_command; }
    QLabel* GetStatus() const { return m_status; }
    QPushButton* GetListButton() const { return m_list; }

private:
    void OnHostChosen();
    void OnPortChanged(int port);
    void ShowInterfaces(bool ok, const std::vector<std::string>& interfaces, bool hasProgram, const std::string& reason);

    QComboBox* m_host;
    QSpinBox* m_port;
    QLineEdit* m_user;
    QLineEdit* m_identity;
    QComboBox* m_interface;
    QLineEdit* m_filter;
    QLineEdit* m_command;
    QLabel* m_status;
    QPushButton* m_list;
    int m_nFilterPort = CRemoteTarget::kDefaultPort; // the port the filter's own-traffic part names
};

// "Pipe or FIFO...": the path of a FIFO or capture stream another program writes, the last one offered first;
// empty when the user cancelled.
CString AskPipePath(QWidget* parent);
inline constexpr const char* kPipeListEntry = "Pipe or FIFO...";
