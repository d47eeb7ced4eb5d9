// The packet list view's Analyze commands: following the selected packet's TCP or UDP stream and the expert
// information, in windows of their own over the document's stream analysis (waiting, with a progress box, for
// a pass under way off the window's thread).
#include "packetlist/PacterraView.h"

#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "decode/FrameLayout.h"
#include "filter/ui/DisplayFilterBar.h"
#include "packetlist/PacketListHost.h"
#include "packetlist/PacketListModel.h"
#include "res/analyser/resource.h"
#include "streams/TransportHeader.h"
#include "streams/ui/ExpertInfoDlg.h"
#include "streams/ui/FollowStreamDlg.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

// Enables and runs the stream-following and expert-information commands. The menu state for
// following comes from a quick check that never waits: the finished analysis if there is one,
// otherwise the packet's own headers. The command itself repeats that check, waits until the
// analysis is ready, and only then looks up the stream. Windows opened here are kept in one list,
// so that they can be destroyed before the records they read. They call back into the view to
// apply a display filter or select a record.
void CPacterraView::SetupAnalyzeCommands()
{
    const auto follow = [this](UINT id, StreamProtocol protocol) {
        OnCommand(id, [this, protocol] { OnFollowStream(protocol); });
        OnUpdateCommand(id, [this, protocol](CCmdUI* ui) { ui->Enable(CanFollow(protocol)); });
    };
    follow(ID_ANALYZE_FOLLOW_TCP, StreamProtocol::Tcp);
    follow(ID_ANALYZE_FOLLOW_UDP, StreamProtocol::Udp);
    OnCommand(ID_ANALYZE_EXPERT, [this] { OnExpertInfo(); });
    OnUpdateCommand(ID_ANALYZE_EXPERT, [this](CCmdUI* ui) { ui->Enable(GetDocument()->GetPacketList()->GetCount() > 0); });
}

// Goes from the selected row through the model's source row to the record's position, the key the
// analysis uses. The result is empty when the row has no record, the analysis is not ready, or the
// packet's stream is of the other protocol.
std::optional<CStreamId> CPacterraView::GetSelectedStream(StreamProtocol protocol) const
{
    const int position = m_pModel->GetRecordPosition(m_pModel->GetSourceRow(GetSelectedRow()));
    if (position < 0)
        return std::nullopt;
    const CStreamAnalysis* analysis = GetDocument()->GetReadyStreamAnalysis();
    const auto id = analysis ? analysis->GetStream(position) : std::nullopt;
    return id && id->protocol == protocol ? id : std::nullopt;
}

// Before the analysis is ready a yes is only a forecast from the headers, so a caller must still
// look the stream up afterwards.
bool CPacterraView::CanFollow(StreamProtocol protocol) const
{
    if (GetDocument()->GetReadyStreamAnalysis())
        return GetSelectedStream(protocol).has_value();
    // Meanwhile the packet's own headers say whether it will have a stream.
    const CPacketObj* packet = m_pModel->GetRecordAt(GetSelectedRow());
    if (!packet)
        return false;
    const CByteView bytes = packet->GetBytes();
    const auto header = LocateTransport(CFrameReader(bytes.data(), static_cast<int>(bytes.size())));
    return header && header->protocol == (protocol == StreamProtocol::Tcp ? frame::kProtocolTcp : frame::kProtocolUdp);
}

// Blocks its caller but not the program: a nested event loop keeps handling events, so look up
// state that may change after this returns. Null means the user cancelled.
const CStreamAnalysis* CPacterraView::WaitForStreamAnalysis()
{
    const CPacterraDoc* doc = GetDocument();
    if (const CStreamAnalysis* ready = doc->GetReadyStreamAnalysis())
        return ready;
    QProgressDialog progress(QStringLiteral("Analysing the streams\u2026"), QStringLiteral("Cancel"), 0, 1, window());
    progress.setWindowTitle(QStringLiteral("Stream analysis"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Otherwise the box would reset and hide itself on reaching its maximum, though another pass
    // may follow.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // True while a pass runs, with its progress shown.
    const auto running = [doc, &progress] {
        int done = 0;
        int count = 0;
        if (!doc->GetStreamPassProgress(done, count))
            return false;
        // Qt shows a busy indicator for a range of 0 to 0; with a count of 0 this gives 0 to 1,
        // and the bar stands empty.
        progress.setMaximum(std::max(1, count));
        progress.setValue(done);
        return true;
    };
    running();
    QEventLoop loop;
    QTimer poll;
    const CStreamAnalysis* analysis = nullptr;
    // The pass's end reaches the document through this loop; a later pass (for records that came meanwhile)
    // keeps the box up.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (running())
            return;
        // No pass running does not yet mean a result: while this is null the timer simply polls
        // again.
        analysis = doc->GetReadyStreamAnalysis();
        if (analysis)
            loop.quit();
    });
    connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    poll.start(50);
    progress.show();
    loop.exec();
    return progress.wasCanceled() ? nullptr : analysis;
}

CFollowStreamDlg* CPacterraView::OnFollowStream(StreamProtocol protocol)
{
    if (!CanFollow(protocol) || !WaitForStreamAnalysis())
        return nullptr;
    // Looked up only now, because before the wait there may have been no analysis to ask.
    const auto id = GetSelectedStream(protocol);
    if (!id)
        return nullptr;
    const CPacterraDoc* doc = GetDocument();
    auto* dlg = new CFollowStreamDlg(*doc->GetReadyStreamAnalysis(), doc->GetFrameSource(), *id,
                                     [this](const QString& expression) {
                                         m_pFrame->GetDisplayFilterBar()->SetText(expression);
                                         ApplyDisplayFilter(CString(expression.toLocal8Bit().toStdString()));
                                     },
                                     window());
    m_analysisWindows.push_back(dlg);
    dlg->show();
    return dlg;
}

CExpertInfoDlg* CPacterraView::OnExpertInfo()
{
    const CStreamAnalysis* analysis = WaitForStreamAnalysis();
    if (!analysis)
        return nullptr;
    const CPacterraDoc* doc = GetDocument();
    // The window works in record positions; the first callback turns one into the packet's own id
    // for display, the second selects its row.
    auto* dlg = new CExpertInfoDlg(
        *analysis,
        [doc](int position) { return static_cast<const CPacketObj*>(doc->GetPacketList()->GetAtIndex(position))->GetId(); },
        [this](int position) { SelectRecord(position); }, window());
    m_analysisWindows.push_back(dlg);
    dlg->show();
    return dlg;
}

bool CPacterraView::SelectRecord(int position)
{
    // A record the filter hides has a source row but no displayed row, which comes back negative.
    const int row = m_pModel->GetDisplayedRow(m_pModel->GetSourceRowOfRecord(position));
    if (row < 0) {
        m_pFrame->SetMessageText("That packet is not displayed: clear the display filter to see it");
        return false;
    }
    SelectRow(row);
    return true;
}

// A window already destroyed has left its QPointer null, and deleting null does nothing.
void CPacterraView::CloseAnalysisWindows()
{
    // They read the records, which are about to go.
    for (const QPointer<QWidget>& window : m_analysisWindows)
        delete window.data();
    m_analysisWindows.clear();
}
