/*
 * Lets the user describe a capture on another host, checks it and remembers it per host and port
 * in the profile. Opening the dialog or picking a known host runs Load and then SetTarget;
 * pressing OK runs GetTarget, two checks and then Save. The host list and the last host are kept
 * as "host:port" text that Load can read back as a URL. Listing interfaces is the one slow step,
 * so it runs on a worker thread and reports back to the window's thread. A separate prompt asks
 * for the path of a pipe or file and remembers the last one given.
 */
#include "capture/RemoteCaptureDlg.h"

#include "capture/CaptureDevice.h"
#include "framework/MessageBox.h"
#include "framework/Profile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace {
// The most a listing may take, in milliseconds (15 seconds). The List button stays disabled for
// that long at worst.
constexpr int kListTimeoutMs = 15000;

// The profile section for one host and port. Load and Save must both build it here, or kept
// settings are not found again. The port is part of the name, so two SSH servers behind one host
// name keep separate settings.
std::string HostSection(const std::string& host, int port)
{
    return "Remote host " + host + ":" + std::to_string(port);
}

// Splits the "Hosts" entry, one "host:port" per line with the most recent first. Blank lines are
// skipped: "a:22\n\nb:22" gives "a:22" and "b:22".
std::vector<std::string> KnownHosts()
{
    std::vector<std::string> hosts;
    const std::string list = GetProfileString(CRemoteCaptureDlg::kSection, "Hosts").str();
    for (std::size_t at = 0; at < list.size();) {
        // Without a further newline find gives npos, which is cut back to the size. The last entry
        // then ends at the end of the text, and the step past it ends the loop.
        const auto end = std::min(list.find('\n', at), list.size());
        if (end > at)
            hosts.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return hosts;
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}
}

CRemoteCaptureDlg::CRemoteCaptureDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_host(new QComboBox(this)), m_port(new QSpinBox(this)), m_user(new QLineEdit(this)),
      m_identity(new QLineEdit(this)), m_interface(new QComboBox(this)), m_filter(new QLineEdit(this)),
      m_command(new QLineEdit(this)), m_status(new QLabel(this)), m_list(new QPushButton("List", this))
{
    setWindowTitle("Remote Capture over SSH");
    setModal(true);
    m_host->setEditable(true);
    for (const std::string& host : KnownHosts())
        m_host->addItem(Text(host));
    // Adding items to an empty combo box selects the first one; this leaves the field blank until
    // a host is chosen or loaded.
    m_host->setCurrentIndex(-1);
    m_port->setRange(1, 65535);
    m_port->setValue(CRemoteTarget::kDefaultPort);
    m_user->setPlaceholderText("ssh's choice");
    m_identity->setPlaceholderText("ssh's choice");
    m_interface->setEditable(true);
    m_interface->setMinimumContentsLength(16);
    // The filter starts with the port m_nFilterPort also starts with, so the first port change
    // finds this part and rewrites it.
    m_filter->setText(Text(CRemoteTarget::OwnTrafficFilter(CRemoteTarget::kDefaultPort)));
    m_command->setText(CRemoteTarget::kDefaultCommand);
    m_status->setWordWrap(true);

    auto* browse = new QPushButton("Browse...", this);
    auto* identityRow = new QHBoxLayout;
    identityRow->addWidget(m_identity, 1);
    identityRow->addWidget(browse);
    auto* interfaceRow = new QHBoxLayout;
    interfaceRow->addWidget(m_interface, 1);
    interfaceRow->addWidget(m_list);

    auto* form = new QFormLayout;
    form->addRow("&Host:", m_host);
    form->addRow("&Port:", m_port);
    form->addRow("&User:", m_user);
    // Rows of a field and a button: the label needs its buddy set by hand.
    auto* identityLabel = new QLabel("I&dentity file:", this);
    identityLabel->setBuddy(m_identity);
    form->addRow(identityLabel, identityRow);
    auto* interfaceLabel = new QLabel("&Interface:", this);
    interfaceLabel->setBuddy(m_interface);
    form->addRow(interfaceLabel, interfaceRow);
    form->addRow("Capture &filter:", m_filter);
    form->addRow("Remote &command:", m_command);
    auto* note = new QLabel("ssh runs in batch mode: it logs in with keys or the ssh agent, never a password, "
                            "and checks the host key as it always does. The filter leaves out this capture's "
                            "own SSH connection; remove that part to see it.", this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 64);

    connect(buttons, &QDialogButtonBox::accepted, this, &CRemoteCaptureDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A cancelled file dialog returns an empty string, and the path already entered stays.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "Identity File", m_identity->text());
        if (!file.isEmpty())
            m_identity->setText(file);
    });
    connect(m_list, &QPushButton::clicked, this, &CRemoteCaptureDlg::ListInterfaces);
    connect(m_host, &QComboBox::activated, this, [this] { OnHostChosen(); });
    connect(m_port, &QSpinBox::valueChanged, this, &CRemoteCaptureDlg::OnPortChanged);

    // The host used last, with what was kept for it.
    const std::string last = GetProfileString(kSection, "Last").str();
    // The kept text is "host:port", so the scheme and a closing slash make it a URL that names no
    // interface. This comes after the signals are connected, so SetTarget's port change already
    // reaches OnPortChanged.
    if (!last.empty())
        SetTarget(Load("ssh://" + last + "/"));
}

// The user and interface named in the URL win over the kept ones; the identity, filter and command
// come from the profile alone. A URL that cannot be parsed gives a target with an empty host,
// which callers must test for.
CRemoteTarget CRemoteCaptureDlg::Load(const std::string& url)
{
    std::string error;
    CRemoteTarget target;
    // The interface may still be missing here: the rest of the URL counts.
    if (const auto named = CRemoteTarget::FromUrl(url + (url.ends_with("/") ? "-" : ""), error)) {
        target = *named;
        if (url.ends_with("/"))
            target.interface.clear();
    }
    if (target.host.empty())
        return target;
    const std::string section = HostSection(target.host, target.port);
    const auto get = [&section](const char* entry) { return GetProfileString(section.c_str(), entry).str(); };
    if (target.user.empty())
        target.user = get("User");
    target.identity = get("Identity");
    if (target.interface.empty())
        target.interface = get("Interface");
    // A host with no kept filter gets the one that leaves out its own SSH port, not the default
    // port's.
    target.filter = GetProfileString(section.c_str(), "Filter", CRemoteTarget::OwnTrafficFilter(target.port).c_str()).str();
    target.command = get("Command");
    return target;
}

bool CRemoteCaptureDlg::Save(const CRemoteTarget& target)
{
    const std::string section = HostSection(target.host, target.port);
    const bool kept = WriteProfileStrings(section.c_str(), {{"User", CString(target.user)},
                                                            {"Identity", CString(target.identity)},
                                                            {"Interface", CString(target.interface)},
                                                            {"Filter", CString(target.filter)},
                                                            {"Command", CString(target.command)}});
    std::vector<std::string> hosts = KnownHosts();
    // An IPv6 address needs brackets here because Load puts this text into a URL, where a bare
    // colon would be ambiguous: "::1" with port 22 becomes "[::1]:22". The section name above
    // keeps the plain address, as Load does after parsing.
    const std::string key = (target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host)
        + ":" + std::to_string(target.port);
    // Removing the key before putting it in front keeps each host once and the list in order of
    // last use.
    std::erase(hosts, key);
    hosts.insert(hosts.begin(), key);
    std::string list;
    for (const std::string& host : hosts)
        list += host + "\n";
    // The host is listed, and becomes the last one, only when its own settings were written.
    return kept && WriteProfileStrings(kSection, {{"Hosts", CString(list)}, {"Last", CString(key)}});
}

CRemoteTarget CRemoteCaptureDlg::GetTarget() const
{
    CRemoteTarget target;
    target.host = m_host->currentText().trimmed().toStdString();
    target.port = m_port->value();
    target.user = m_user->text().trimmed().toStdString();
    target.identity = m_identity->text().trimmed().toStdString();
    target.interface = m_interface->currentText().trimmed().toStdString();
    target.filter = m_filter->text().trimmed().toStdString();
    const std::string command = m_command->text().trimmed().toStdString();
    // The default command is stored as empty, which means the same to CRemoteTarget. SetTarget
    // turns it back into visible text.
    target.command = command == CRemoteTarget::kDefaultCommand ? std::string() : command;
    return target;
}

// The order matters. Setting the port may run OnPortChanged at once, which can edit the old filter
// text, so the filter is set afterwards and the target's own text stands. m_nFilterPort is set by
// hand because the spin box sends no signal when its value stays the same.
void CRemoteCaptureDlg::SetTarget(const CRemoteTarget& target)
{
    m_host->setCurrentText(Text(target.host));
    m_nFilterPort = target.port;
    m_port->setValue(target.port);
    m_user->setText(Text(target.user));
    m_identity->setText(Text(target.identity));
    m_interface->setCurrentText(Text(target.interface));
    m_filter->setText(Text(target.filter));
    m_command->setText(target.command.empty() ? QString(CRemoteTarget::kDefaultCommand) : Text(target.command));
}

void CRemoteCaptureDlg::OnHostChosen()
{
    // A host typed as "host:port" (as the list keeps them) gives its port too.
    const std::string text = m_host->currentText().trimmed().toStdString();
    const CRemoteTarget kept = Load("ssh://" + text + "/");
    // Text that is no usable host leaves the other fields alone. Otherwise SetTarget splits it:
    // "box:2222" leaves "box" in the host field and 2222 in the port field. Setting the text from
    // code does not send activated, so this does not run again.
    if (!kept.host.empty())
        SetTarget(kept);
}

void CRemoteCaptureDlg::OnPortChanged(int port)
{
    // The own-traffic part follows the port while the user has not changed it.
    const std::string old = CRemoteTarget::OwnTrafficFilter(m_nFilterPort);
    std::string filter = m_filter->text().toStdString();
    // Only the end of the filter is compared. Going from port 22 to 2222 turns "tcp and not port
    // 22" into "tcp and not port 2222", while "not port 22 and tcp" is left as the user wrote it.
    if (filter.size() >= old.size() && filter.compare(filter.size() - old.size(), old.size(), old) == 0) {
        filter.replace(filter.size() - old.size(), old.size(), CRemoteTarget::OwnTrafficFilter(port));
        m_filter->setText(Text(filter));
    }
    // Updated even when nothing was replaced, so the part is recognised again if the user later
    // types it for the current port.
    m_nFilterPort = port;
}

void CRemoteCaptureDlg::ListInterfaces()
{
    // Read from the fields on the window's thread and copied into the worker, which must not touch
    // widgets.
    const CRemoteTarget target = GetTarget();
    if (target.host.empty()) {
        m_status->setText("Enter the host first.");
        return;
    }
    // ssh may take up to its connect time-out: the window stays responsive meanwhile.
    struct CResult {
        bool ok = false;
        std::vector<std::string> interfaces;
        bool hasProgram = false;
        std::string reason;
    };
    // Shared between the worker and the finished handler, so it outlives the dialog if that closes
    // first. The worker fills it before finished is sent and the dialog reads it only afterwards,
    // so it needs no lock.
    auto result = std::make_shared<CResult>();
    QThread* worker = QThread::create([target, result] {
        result->ok = ListRemoteInterfaces(target, kListTimeoutMs, result->interfaces, result->hasProgram, result->reason);
    });
    // Blocks a second request while one is running; ShowInterfaces enables the button again on
    // success and on failure.
    m_list->setEnabled(false);
    m_status->setText(Text("Asking " + target.host + " for its interfaces..."));
    // A dialog closed meanwhile takes nothing: the connection goes with it.
    connect(worker, &QThread::finished, this, [this, result] {
        ShowInterfaces(result->ok, result->interfaces, result->hasProgram, result->reason);
    });
    // The thread has no parent, so it can run on after the dialog is gone and deletes itself when
    // done. Both connections are made before start, so a quick finish is not missed.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void CRemoteCaptureDlg::ShowInterfaces(bool ok, const std::vector<std::string>& interfaces, bool hasProgram,
                                       const std::string& reason)
{
    m_list->setEnabled(true);
    if (!ok) {
        m_status->setText(Text("The interfaces could not be listed: " + reason));
        emit listed();
        return;
    }
    // Clearing the list also clears the typed text, so it is saved first. A name the user entered
    // is put back even when the host did not list it; a blank field takes the first interface
    // listed.
    const QString current = m_interface->currentText();
    m_interface->clear();
    for (const std::string& name : interfaces)
        m_interface->addItem(Text(name));
    m_interface->setCurrentText(current.isEmpty() ? Text(interfaces.front()) : current);
    // The capture program, where the host has it, is the command unless the user chose another.
    if (hasProgram && m_command->text() == CRemoteTarget::kDefaultCommand)
        m_command->setText("pacterra-capture");
    m_status->setText(hasProgram ? "Interfaces listed; pacterra-capture is installed there." : "Interfaces listed.");
    emit listed();
}

// Each failed check shows its reason and returns without closing. Saving comes after the checks,
// so a rejected target does not reach the profile.
void CRemoteCaptureDlg::accept()
{
    const CRemoteTarget target = GetTarget();
    std::string error;
    // Writing the target as a URL and parsing it again proves that the host and interface survive
    // that form, which CSshSource takes them from. The empty cases are tested first to give
    // plainer messages.
    if (target.host.empty() || target.interface.empty()
        || !CRemoteTarget::FromUrl(target.ToUrl(), error)) {
        m_status->setText(target.host.empty() ? "Enter the host."
                          : target.interface.empty() ? "Enter or list the remote interface."
                                                     : Text("The host or interface cannot be used: " + error));
        return;
    }
    // An empty filter means no filter and needs no check. Others are checked on this machine,
    // before any connection is made.
    if (!target.filter.empty()) {
        if (const CString message = CString(CaptureDevice::CheckFilter(target.filter)); !message.IsEmpty()) {
            m_status->setText("The capture filter is not valid: " + QString::fromStdString(message.str()));
            return;
        }
    }
    if (!Save(target))
        m_status->setText("The settings could not be kept.");
    QDialog::accept();
}

CString AskPipePath(QWidget* parent)
{
    constexpr const char* kEntry = "Last Pipe";
    bool ok = false;
    const QString path = QInputDialog::getText(
        parent, "Capture from a Pipe or FIFO",
        "Path of a FIFO or file another program writes a pcap or pcapng stream to:", QLineEdit::Normal,
        QString::fromStdString(GetProfileString(CRemoteCaptureDlg::kSection, kEntry).str()), &ok);
    // A bare name is a file here, not a device: the path says so.
    const CString chosen(path.trimmed().isEmpty() ? std::string() : QFileInfo(path.trimmed()).absoluteFilePath().toStdString());
    // Cancelling and blank input both return an empty path and leave the remembered one unchanged.
    if (!ok || chosen.IsEmpty())
        return CString();
    WriteProfileString(CRemoteCaptureDlg::kSection, kEntry, chosen);
    return chosen;
}
