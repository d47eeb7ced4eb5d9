// The dialog of a capture over SSH: what it keeps per host, the filter that leaves out its own connection, and
// what it refuses. A profile of its own, so that nothing reaches other tests.
#include "capture/AdapterComboBox.h"
#include "capture/RemoteCaptureDlg.h"
#include "framework/MessageBox.h"
#include "framework/Profile.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>

#include <gtest/gtest.h>

class RemoteCaptureDlg : public testing::Test {
protected:
    void SetUp() override
    {
        SetRegistryKey("PacterraRemoteCaptureDlgTest");
        QSettings(QSettings::IniFormat, QSettings::UserScope, "PacterraRemoteCaptureDlgTest",
                  QString::fromLocal8Bit(AfxGetAppName().GetString())).clear();
    }
    void TearDown() override { SetRegistryKey("Pacterra"); }
};

TEST_F(RemoteCaptureDlg, KeepsTheSettingsPerHost)
{
    {
        CRemoteCaptureDlg dialog;
        EXPECT_EQ(dialog.GetFilter()->text(), "not port 22");
        EXPECT_EQ(dialog.GetCommand()->text(), "tcpdump -U -w -");
        dialog.GetHost()->setCurrentText("alpha.example");
        // The own-traffic part follows the port.
        dialog.GetPort()->setValue(2222);
        EXPECT_EQ(dialog.GetFilter()->text(), "not port 2222");
        dialog.GetFilter()->setText("udp and not port 2222");
        dialog.GetUser()->setText("ann");
        dialog.GetIdentity()->setText("/keys/alpha");
        dialog.GetInterface()->setCurrentText("eth1");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.GetStatus()->text().toStdString();
        EXPECT_EQ(dialog.GetTarget().ToUrl(), "ssh://ann@alpha.example:2222/eth1");
    }
    {
        CRemoteCaptureDlg dialog;
        // The last host's settings are there to start from.
        EXPECT_EQ(dialog.GetHost()->currentText(), "alpha.example");
        dialog.GetHost()->setCurrentText("beta.example");
        dialog.GetPort()->setValue(22);
        EXPECT_EQ(dialog.GetFilter()->text(), "udp and not port 22");
        dialog.GetInterface()->setCurrentText("lo");
        // Removed by the user: no filter at all.
        dialog.GetFilter()->clear();
        dialog.GetCommand()->setText("sudo -n tcpdump -U -w -");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The last host comes back; the other one when chosen from the list.
    CRemoteCaptureDlg dialog;
    const CRemoteTarget beta = dialog.GetTarget();
    EXPECT_EQ(beta.host, "beta.example");
    EXPECT_EQ(beta.port, 22);
    EXPECT_EQ(beta.interface, "lo");
    EXPECT_EQ(beta.filter, "");
    EXPECT_EQ(beta.command, "sudo -n tcpdump -U -w -");
    ASSERT_EQ(dialog.GetHost()->count(), 2);
    dialog.GetHost()->setCurrentIndex(dialog.GetHost()->findText("alpha.example:2222"));
    emit dialog.GetHost()->activated(dialog.GetHost()->currentIndex());
    const CRemoteTarget alpha = dialog.GetTarget();
    EXPECT_EQ(alpha.host, "alpha.example");
    EXPECT_EQ(alpha.port, 2222);
    EXPECT_EQ(alpha.user, "ann");
    EXPECT_EQ(alpha.identity, "/keys/alpha");
    EXPECT_EQ(alpha.interface, "eth1");
    EXPECT_EQ(alpha.filter, "udp and not port 2222");
    EXPECT_EQ(alpha.command, "");
    // And as the window takes it for the entry of a host chosen before.
    EXPECT_EQ(CRemoteCaptureDlg::Load("ssh://ann@alpha.example:2222/eth1").identity, "/keys/alpha");
}

TEST_F(RemoteCaptureDlg, RefusesWhatCannotRun)
{
    struct Case {
        const char* host;
        const char* interface;
        const char* filter;
        const char* status;
    };
    const Case cases[] = {
        {"", "eth0", "", "Enter the host."},
        {"server", "", "", "Enter or list the remote interface."},
        {"-oProxyCommand=x", "eth0", "", "The host or interface cannot be used"},
        {"server", "eth0", "tcp port banana", "The capture filter is not valid: unknown port 'banana'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CRemoteCaptureDlg dialog;
        dialog.GetHost()->setCurrentText(c.host);
        dialog.GetInterface()->setCurrentText(c.interface);
        dialog.GetFilter()->setText(c.filter);
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.GetStatus()->text().startsWith(c.status)) << dialog.GetStatus()->text().toStdString();
    }
}

// For a look: the dialog, and the adapter list with the entries that ask for a pipe or a remote host.
TEST_F(RemoteCaptureDlg, Pictures)
{
    const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    CRemoteCaptureDlg dialog;
    dialog.GetHost()->setCurrentText("router.example");
    dialog.GetUser()->setText("admin");
    dialog.GetInterface()->setCurrentText("eth0");
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(dir + "/remote-capture.png"));

    CAdapterComboBox combo;
    combo.addItems({"eth0", "lo", "ssh://admin@router.example/eth0", kPipeListEntry, CRemoteCaptureDlg::kListEntry});
    combo.resize(260, combo.sizeHint().height());
    combo.show();
    combo.showPopup();
    EXPECT_TRUE(combo.view()->window()->grab().save(dir + "/adapter-list.png"));
    combo.hidePopup();
}
