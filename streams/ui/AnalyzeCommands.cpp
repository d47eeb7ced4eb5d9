/*
 * Connects the stream commands of the menu to the host: following the selected TCP or UDP stream,
 * and the expert information. Both need a finished stream analysis, so each first waits for one
 * behind a progress box that can be cancelled, and then opens its window without blocking. The
 * opened windows are remembered until CloseWindows() deletes them.
 */
#include "streams/ui/AnalyzeCommands.h"

#include "decode/FrameLayout.h"
#include "res/analyser/resource.h"
#include "streams/TransportHeader.h"
#include "streams/ui/AnalyzeHost.h"
#include "streams/ui/ExpertInfoDlg.h"
#include "streams/ui/FollowStreamDlg.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

CAnalyzeCommands::CAnalyzeCommands(IAnalyzeHost* host) : m_host(host)
{
    // The inner handlers copy the protocol, since they run long after this constructor's locals
    // are gone.
    const auto follow = [this](UINT id, StreamProtocol protocol) {
        OnCommand(id, [this, protocol] { OnFollowStream(protocol); });
        OnUpdateCommand(id, [this, protocol](CCmdUI* ui) { ui->Enable(CanFollow(protocol)); });
    };
    follow(ID_ANALYZE_FOLLOW_TCP, StreamProtocol::Tcp);
    follow(ID_ANALYZE_FOLLOW_UDP, StreamProtocol::Udp);
    OnCommand(ID_ANALYZE_EXPERT, [this] { OnExpertInfo(); });
    OnUpdateCommand(ID_ANALYZE_EXPERT, [this](CCmdUI* ui) { ui->Enable(m_host->GetRecordCount() > 0); });
}

CAnalyzeCommands::~CAnalyzeCommands() = default;

// Empty when nothing is selected, when no analysis is ready, or when the selected frame's stream
// is of the other protocol. It never waits, so it can also serve the enabling of the commands.
std::optional<CStreamId> CAnalyzeCommands::GetSelectedStream(StreamProtocol protocol) const
{
    const int position = m_host->GetSelectedPosition();
    if (position < 0)
        return std::nullopt;
    const CStreamAnalysis* analysis = m_host->GetReadyStreamAnalysis();
    const auto id = analysis ? analysis->GetStream(position) : std::nullopt;
    return id && id->protocol == protocol ? id : std::nullopt;
}

bool CAnalyzeCommands::CanFollow(StreamProtocol protocol) const
{
    if (m_host->GetReadyStreamAnalysis())
        return GetSelectedStream(protocol).has_value();
    // Meanwhile the packet's own headers say whether it will have a stream.
    const CByteView bytes = m_host->GetSelectedBytes();
    if (bytes.empty())
        return false;
    const auto header = LocateTransport(CFrameReader(bytes.data(), static_cast<int>(bytes.size())));
    return header && header->protocol == (protocol == StreamProtocol::Tcp ? frame::kProtocolTcp : frame::kProtocolUdp);
}

// Returns at once when a result is ready; otherwise runs a nested event loop until there is one,
// or returns null if the user cancels. Cancelling ends only the wait, as nothing here tells the
// host to stop its pass.
const CStreamAnalysis* CAnalyzeCommands::WaitForStreamAnalysis()
{
    if (const CStreamAnalysis* ready = m_host->GetReadyStreamAnalysis())
        return ready;
    QProgressDialog progress(QStringLiteral("Analysing the streams\u2026"), QStringLiteral("Cancel"), 0, 1,
                             m_host->GetWindow());
    progress.setWindowTitle(QStringLiteral("Stream analysis"));
    progress.setWindowModality(Qt::WindowModal);
    // Show the box without the usual delay, and keep it from resetting or hiding itself when the
    // value reaches the maximum, because another pass may follow.
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // True while a pass runs, with its progress shown.
    const auto running = [this, &progress] {
        int done = 0;
        int count = 0;
        if (!m_host->GetStreamPassProgress(done, count))
            return false;
        // A maximum of 0 would turn the bar into a busy indicator, so an empty count is shown as
        // 1.
        progress.setMaximum(std::max(1, count));
        progress.setValue(done);
        return true;
    };
    // Fills in the current progress before the box appears, instead of leaving it at zero until
    // the first tick.
    running();
    QEventLoop loop;
    QTimer poll;
    const CStreamAnalysis* analysis = nullptr;
    // The pass's end reaches the document through this loop; a later pass (for records that came meanwhile)
    // keeps the box up.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (running())
            return;
        // No pass running does not yet mean a result is ready. In that case the loop goes on, and
        // the next tick, 50 ms later, asks again.
        analysis = m_host->GetReadyStreamAnalysis();
        if (analysis)
            loop.quit();
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    poll.start(50);
    progress.show();
    loop.exec();
    // Cancel wins even if a result was found as well.
    return progress.wasCanceled() ? nullptr : analysis;
}

CFollowStreamDlg* CAnalyzeCommands::OnFollowStream(StreamProtocol protocol)
{
    if (!CanFollow(protocol) || !WaitForStreamAnalysis())
        return nullptr;
    // The stream is looked up only now, because CanFollow() may have judged by the packet's
    // headers alone, and the selection can have changed while the nested loop handled events.
    const auto id = GetSelectedStream(protocol);
    if (!id)
        return nullptr;
    auto* dlg = new CFollowStreamDlg(
        *m_host->GetReadyStreamAnalysis(), m_host->GetFrameSource(), *id,
        [this](const QString& expression) { m_host->ApplyFilter(CString(expression.toLocal8Bit().toStdString())); },
        m_host->GetWindow());
    m_windows.push_back(dlg);
    dlg->show();
    return dlg;
}

CExpertInfoDlg* CAnalyzeCommands::OnExpertInfo()
{
    const CStreamAnalysis* analysis = WaitForStreamAnalysis();
    if (!analysis)
        return nullptr;
    // The analysis names frames by position, so the window is given one callback to turn a
    // position into a packet number and another to select that record.
    auto* dlg = new CExpertInfoDlg(
        *analysis, [this](int position) { return m_host->GetPacketNumber(position); },
        [this](int position) { m_host->SelectRecord(position); }, m_host->GetWindow());
    m_windows.push_back(dlg);
    dlg->show();
    return dlg;
}

void CAnalyzeCommands::CloseWindows()
{
    // A QPointer becomes null when its widget is destroyed elsewhere, and deleting null does
    // nothing, so windows that are already gone cause no second delete.
    for (const QPointer<QWidget>& window : m_windows)
        delete window.data();
    m_windows.clear();
}
