// The packet list view's Analyze commands: following the selected packet's TCP or UDP stream and the expert
// information, in windows of their own over the document's stream analysis.
#include "packetlist/PacterraView.h"

#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "filter/ui/DisplayFilterBar.h"
#include "packetlist/PacketListHost.h"
#include "packetlist/PacketListModel.h"
#include "res/analyser/resource.h"
#include "streams/ui/ExpertInfoDlg.h"
#include "streams/ui/FollowStreamDlg.h"

void CPacterraView::SetupAnalyzeCommands()
{
    const auto follow = [this](UINT id, StreamProtocol protocol) {
        OnCommand(id, [this, protocol] { OnFollowStream(protocol); });
        OnUpdateCommand(id, [this, protocol](CCmdUI* ui) { ui->Enable(GetSelectedStream(protocol).has_value()); });
    };
    follow(ID_ANALYZE_FOLLOW_TCP, StreamProtocol::Tcp);
    follow(ID_ANALYZE_FOLLOW_UDP, StreamProtocol::Udp);
    OnCommand(ID_ANALYZE_EXPERT, [this] { OnExpertInfo(); });
    OnUpdateCommand(ID_ANALYZE_EXPERT, [this](CCmdUI* ui) { ui->Enable(GetDocument()->GetPacketList()->GetCount() > 0); });
}

std::optional<CStreamId> CPacterraView::GetSelectedStream(StreamProtocol protocol) const
{
    const int position = m_pModel->GetRecordPosition(m_pModel->GetSourceRow(GetSelectedRow()));
    if (position < 0)
        return std::nullopt;
    const auto id = GetDocument()->GetStreamAnalysis().GetStream(position);
    return id && id->protocol == protocol ? id : std::nullopt;
}

CFollowStreamDlg* CPacterraView::OnFollowStream(StreamProtocol protocol)
{
    const auto id = GetSelectedStream(protocol);
    if (!id)
        return nullptr;
    const CPacterraDoc* doc = GetDocument();
    auto* dlg = new CFollowStreamDlg(doc->GetStreamAnalysis(), doc->GetFrameSource(), *id,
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
    const CPacterraDoc* doc = GetDocument();
    auto* dlg = new CExpertInfoDlg(
        doc->GetStreamAnalysis(),
        [doc](int position) { return static_cast<const CPacketObj*>(doc->GetPacketList()->GetAtIndex(position))->GetId(); },
        [this](int position) { SelectRecord(position); }, window());
    m_analysisWindows.push_back(dlg);
    dlg->show();
    return dlg;
}

bool CPacterraView::SelectRecord(int position)
{
    const int row = m_pModel->GetDisplayedRow(m_pModel->GetSourceRowOfRecord(position));
    if (row < 0) {
        m_pFrame->SetMessageText("That packet is not displayed: clear the display filter to see it");
        return false;
    }
    SelectRow(row);
    return true;
}

void CPacterraView::CloseAnalysisWindows()
{
    // They read the records, which are about to go.
    for (const QPointer<QWidget>& window : m_analysisWindows)
        delete window.data();
    m_analysisWindows.clear();
}
