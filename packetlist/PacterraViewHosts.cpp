// What the extensions' command controllers ask of the packet list view, each through its own narrow host:
// the records and the applied filter (Statistics), the selected packet and the stream analysis (Analyze), the
// bars and rows (Filter and Find), the selected row (the row menu).
#include "packetlist/PacterraView.h"

#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "filter/ui/DisplayFilterBar.h"
#include "filter/ui/FilterHost.h"
#include "packetlist/PacketListHost.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/RowMenuCommands.h"
#include "stats/ui/StatsHost.h"
#include "streams/ui/AnalyzeHost.h"

#include <QToolBar>

// One object answers for every controller, so a question that two of them share, such as the
// selected row, has a single implementation. It keeps no state but the view: each call reads the
// model, document or engine as it stands at that moment.
class CPacterraView::CHosts : public IStatsHost, public IAnalyzeHost, public IFilterHost, public IRowMenuHost,
                              public IColoringHost {
public:
    explicit CHosts(CPacterraView& view) : m_view(view) {}

    // IStatsHost
    const CObList& GetPackets() const override { return *m_view.GetDocument()->GetPacketList(); }
    CString GetAppliedFilter() const override
    {
        return m_view.IsDisplayFiltered() ? CString(m_view.m_displayFilter.GetText()) : CString();
    }
    bool IsCapturing() const override { return m_view.m_engine.IsCapturing(); }
    // Records can be added by a live capture or by the document's indexing, so a reader that needs
    // a settled list has to wait for both to end.
    bool IsGrowing() const override { return IsCapturing() || m_view.GetDocument()->IsIndexing(); }
    CString GetPathName() const override { return m_view.GetDocument()->GetPathName(); }
    CString GetFormatName() const override
    {
        // "pcap (*.pcap)" without its pattern.
        const std::string filter = CaptureFormatFilter(m_view.GetDocument()->GetFormat());
        // If the text has no " (", find gives npos and substr keeps the whole of it.
        return CString(filter.substr(0, filter.find(" (")));
    }
    int GetCapturedCount() const override { return m_view.m_arrival.GetCaptured(); }
    int GetFilteredCount() const override { return m_view.m_arrival.GetFiltered(); }
    // The engine's counter, as the library (or the capture program) gave it; unknown until the engine has one.
    std::optional<long long> GetDroppedCount() const override
    {
        DWORD received = 0;
        DWORD dropped = 0;
        // A failed call becomes nullopt rather than 0, so a caller can tell "none dropped" from
        // "not known". The received count is only there because the call fills both.
        if (!m_view.m_engine.GetCaptureStats(received, dropped))
            return std::nullopt;
        return dropped;
    }
    void ApplyFilter(const CString& expression) override
    {
        // The bar gets the text before the filter is compiled, so it shows the expression even
        // when that is refused. The result can be dropped here because ApplyDisplayFilter puts the
        // error in the message text itself.
        m_view.m_pFrame->GetDisplayFilterBar()->SetText(QString::fromStdString(expression.str()));
        m_view.ApplyDisplayFilter(expression);
    }
    void SelectRecord(int position) override { m_view.SelectRecord(position); }

    // IAnalyzeHost
    int GetRecordCount() const override { return m_view.GetDocument()->GetPacketList()->GetCount(); }
    int GetSelectedPosition() const override
    {
        const CPacketListModel& model = *m_view.m_pModel;
        // The opposite way to CPacterraView::SelectRecord: displayed row to source row, then
        // source row to the record's position. The three numbers differ as soon as a filter hides
        // rows, so none can stand in for another.
        return model.GetRecordPosition(model.GetSourceRow(m_view.GetSelectedRow()));
    }
    CByteView GetSelectedBytes() const override
    {
        const int row = m_view.GetSelectedRow();
        // No selection and a row without a record both end as an empty view.
        const CPacketObj* record = row >= 0 ? m_view.m_pModel->GetRecordAt(row) : nullptr;
        return record ? record->GetBytes() : CByteView();
    }
    const CStreamAnalysis* GetReadyStreamAnalysis() const override
    {
        return m_view.GetDocument()->GetReadyStreamAnalysis();
    }
    bool GetStreamPassProgress(int& done, int& count) const override
    {
        return m_view.GetDocument()->GetStreamPassProgress(done, count);
    }
    const IFrameSource& GetFrameSource() const override { return m_view.GetDocument()->GetFrameSource(); }
    int GetPacketNumber(int position) const override
    {
        // The position must be one the list holds, as the element is used without a test. The
        // result is the packet's own number, not its place in the list.
        return static_cast<const CPacketObj*>(m_view.GetDocument()->GetPacketList()->GetAtIndex(position))->GetId();
    }
    QWidget* GetWindow() const override { return m_view.window(); }

    // IFilterHost
    CDisplayFilterBar* GetFilterBar() const override { return m_view.m_pFrame->GetDisplayFilterBar(); }
    CFindPacketBar* GetFindBar() const override { return m_view.m_pFrame->GetFindBar(); }
    QWidget* GetFindBand() const override { return m_view.m_pFrame->GetFindBand(); }
    bool ApplyDisplayFilter(const CString& expression) override { return m_view.ApplyDisplayFilter(expression); }
    void ClearDisplayFilter() override { m_view.ClearDisplayFilter(); }
    bool IsDisplayFiltered() const override { return m_view.IsDisplayFiltered(); }
    int FindRow(const CDisplayFilter& query, bool forward, bool* wrapped) override
    {
        CPacketListModel& model = *m_view.m_pModel;
        // Waiting rows are added first, so that they are searched too and the count below includes
        // them.
        model.Flush();
        int from = m_view.GetSelectedRow();
        // With nothing selected the search starts just outside the list. With 5 rows displayed,
        // forward starts from -1, next to row 0, and backward starts from 5, next to row 4.
        if (from < 0)
            from = forward ? -1 : model.GetDisplayedCount();
        return model.FindRow(query, from, forward, wrapped);
    }
    int FindNumber(int number) override
    {
        m_view.m_pModel->Flush();
        return m_view.m_pModel->FindNumber(number);
    }
    void SelectRow(int row) override { m_view.SelectRow(row); }
    void SetMessageText(const CString& text) override { m_view.m_pFrame->SetMessageText(text); }

    // IRowMenuHost (and IFilterHost)
    int GetSelectedRow() const override { return m_view.GetSelectedRow(); }
    const CPacketListModel& GetRows() const override { return *m_view.m_pModel; }
    CPacketListHost& GetFrame() const override { return *m_view.m_pFrame; }

    // IColoringHost
    void OnColoringChanged() override { m_view.OnColoringChanged(); }
    CString GetConversationFilter(ConversationLevel level) const override
    {
        // Colouring a conversation uses the same expression as filtering it, taken from the row
        // menu's controller, which therefore has to exist before this is asked.
        return m_view.m_rowMenuCommands->GetRowConversationFilter(level);
    }

private:
    CPacterraView& m_view;
};

void CPacterraView::CHostsDeleter::operator()(CHosts* hosts) const
{
    // The deletion is written here because CHosts is complete in this file; deleting it through a
    // mere declaration would not run its destructor properly.
    delete hosts;
}

void CPacterraView::SetupCommandControllers()
{
    // The hosts object comes first because the controllers are constructed with its raw pointer.
    // It has to stay in place as long as they may call it.
    m_hosts.reset(new CHosts(*this));
    m_filterCommands = std::make_unique<CFilterCommands>(m_hosts.get());
    m_rowMenuCommands = std::make_unique<CRowMenuCommands>(m_hosts.get());
    m_analyzeCommands = std::make_unique<CAnalyzeCommands>(m_hosts.get());
    m_statsCommands = std::make_unique<CStatsCommands>(m_hosts.get(), [this] { return window(); });
    m_coloringCommands = std::make_unique<CColoringCommands>(m_hosts.get());
    // The model and the display filter are given the address of the rules inside
    // m_coloringCommands, not a copy made here. The controller must therefore be created before
    // these lines, and replacing it later would mean setting the pointers again.
    m_pModel->SetColoringRules(&m_coloringCommands->GetRules());
    m_pModel->SetColorize(m_coloringCommands->IsColorized());
    m_displayFilter.SetColoring(&m_coloringCommands->GetRules());
    m_nameCommands = std::make_unique<CNameCommands>([this] { OnNamesChanged(); });
    m_pModel->SetNameResolver(&CNameResolver::Instance());
    // The element type is spelled out because the pointers are of different classes, and a bare
    // braced list of them has no common type to deduce.
    for (CCmdTarget* target : std::initializer_list<CCmdTarget*>{m_filterCommands.get(), m_rowMenuCommands.get(),
                                                                  m_analyzeCommands.get(), m_statsCommands.get(),
                                                                  m_coloringCommands.get(), m_nameCommands.get()})
        AddCommandTarget(target);
}
