#include "packetlist/PacterraView.h"

#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "capture/CaptureProgram.h"
#include "capture/NetworkAdaptersDlg.h"
#include "capture/RemoteCaptureDlg.h"
#include "decode/PacketTreeBuilder.h"
#include "decode/RowTexts.h"
#include "framework/Profile.h"
#include "framework/ByteView.h"
#include "packetlist/PacketListHost.h"
#include "packetlist/PacketListModel.h"
#include "panes/CommandMenu.h"
#include "res/analyser/Resources.h"
#include "res/analyser/resource.h"
#include "settings/GeneralSetup.h"
#include "settings/ProfileKeys.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace {
// Rows and panes catch up this often during a capture; the counters themselves stay exact.
constexpr int kFlushIntervalMs = 100;
}

CPacterraView::CPacterraView(CPacketListHost* frame, QWidget* parent)
    : QTableView(parent), m_pFrame(frame), m_pModel(new CPacketListModel(this)), m_arrival(nullptr, this),
      m_flushTimer(new QTimer(this))
{
    setModel(m_pModel);
    // The window holds no capture rights: the capture program opens the device and streams its frames.
    m_engine.SetCaptureProgram(CCaptureProgram::Places());
    m_flushTimer->setInterval(kFlushIntervalMs);
    connect(m_flushTimer, &QTimer::timeout, this, &CPacterraView::FlushPending);

    OnCommand(ID_START_CAPTURE, [this] { OnStartCapture(); });
    // A capture appends to the document: not while a file's frames are still being appended.
    OnUpdateCommand(ID_START_CAPTURE, [this](CCmdUI* ui) {
        ui->Enable(!m_engine.IsCapturing() && !(GetDocument() && GetDocument()->IsIndexing()));
    });
    OnCommand(ID_STOP_CAPTURE, [this] { OnStopCapture(); });
    OnUpdateCommand(ID_STOP_CAPTURE, [this](CCmdUI* ui) { ui->Enable(m_engine.IsCapturing()); });
    SetupPrinting();
    OnCommand(ID_FILE_EXPORT_DISPLAYED, [this] { OnExportDisplayed(); });
    OnUpdateCommand(ID_FILE_EXPORT_DISPLAYED, [this](CCmdUI* ui) { ui->Enable(m_pModel->GetDisplayedCount() > 0); });
    SetupCommandControllers();

    OnCommand(ID_SETUP, [this] { OnSetup(); });
    OnCommand(ID_VIEW_ADAPTERS, [this] { OnViewAdapters(); });

    // A press on another row shows its packet through the selection change; the click that ends that press
    // shows nothing more. A click on the row already selected shows its packet again.
    connect(this, &QAbstractItemView::clicked, this, [this] {
        if (std::exchange(m_bShownByPress, false))
            return;
        OnClickList();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = selectionModel()->selectedRows();
        if (!rows.isEmpty() && rows.first().row() != m_shownRow.row())
            OnClickList();
    });
}

void CPacterraView::mousePressEvent(QMouseEvent* event)
{
    const int shown = m_nShowCount;
    QTableView::mousePressEvent(event);
    m_bShownByPress = m_nShowCount != shown;
}

void CPacterraView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the mouse the menu is for the row under the pointer, selected (and shown) first; from the
    // keyboard for the selected row.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = indexAt(event->pos());
        if (!index.isValid())
            return;
        if (index.row() != GetSelectedRow())
            SelectRow(index.row());
    } else if (GetSelectedRow() < 0) {
        return;
    }
    ExecContextMenu(m_rowMenuCommands->CreateRowMenu(this), event->globalPos());
}

void CPacterraView::OnClickList()
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    QModelIndex first = rows.first();
    for (const QModelIndex& index : rows)
        if (index.row() < first.row())
            first = index;
    // The row's own record, whatever its number and wherever it sits in the document.
    const CPacketObj* packet = m_pModel->GetRecordAt(first.row());
    m_shownRow = first;
    ++m_nShowCount;
    CString error;
    const CByteView bytes = packet ? packet->ReadBytes(&error) : CByteView();
    if (!error.IsEmpty()) {
        m_pFrame->ShowPacketError(error);
        return;
    }
    if (bytes.empty()) {
        // No bytes to show: nothing of the previous packet may stay beside this row.
        m_pFrame->ClearPacketTree();
        m_pFrame->ClearPacketOutput();
        return;
    }
    std::optional<CTreeColoringRule> coloring;
    if (const CColoringRule* rule = m_pModel->GetRowRule(first.row()))
        coloring = CTreeColoringRule{rule->name, rule->filter};
    m_pFrame->ShowPacket(packet->GetId(), bytes, GetDocument(),
                         m_pModel->GetRecordPosition(m_pModel->GetSourceRow(first.row())),
                         coloring ? &*coloring : nullptr);
}

void CPacterraView::OnNamesChanged()
{
    m_pModel->RefreshTexts();
    m_statsCommands->OnNamesChanged();
    if (m_shownRow.isValid() && selectionModel()->isRowSelected(m_shownRow.row(), QModelIndex()))
        OnClickList();
}

void CPacterraView::OnColoringChanged()
{
    m_pModel->SetColorize(m_coloringCommands->IsColorized());
    if (IsDisplayFiltered() && m_displayFilter.ReadsColoring()) {
        ApplyDisplayFilter(CString(m_displayFilter.GetText()));
        return;
    }
    if (m_shownRow.isValid() && selectionModel()->isRowSelected(m_shownRow.row(), QModelIndex()))
        OnClickList();
}

CPacterraView::~CPacterraView()
{
    // Nothing may arrive once the view is going.
    m_engine.SetNotifyWindow(nullptr);
    m_engine.Stop();
    // The statistics windows' passes read the records through the view.
    m_statsCommands.reset();
}

CPacterraDoc* CPacterraView::GetDocument() const
{
    return static_cast<CPacterraDoc*>(m_pDocument);
}

void CPacterraView::OnInitialUpdate()
{
    m_arrival.SetDocument(GetDocument());
    m_pModel->SetDocument(GetDocument());
    SetupList();
    // A new or opened document starts with empty panes.
    m_pFrame->ClearPacketTree();
    m_pFrame->ClearPacketOutput();
    m_shownRow = QPersistentModelIndex();
    RebuildList();
    // A new document is shown from its first row, wherever the list of the one before was scrolled to.
    scrollToTop();
    m_arrival.ResetCounters();
    m_bCountersDirty = false;
    m_nShownCaptured = m_nShownFiltered = 0;
    m_nShownUsage = m_arrival.GetBufferUsage();
    ShowCounters();
    InitPrinting();
    // No statistics window may go on showing the records that were replaced.
    m_statsCommands->OnDocumentChanged();
    ShowIndexProgress();
}

void CPacterraView::ShowIndexProgress()
{
    CPacterraDoc* doc = GetDocument();
    if (!doc->IsIndexing()) {
        m_pFrame->HideProgress();
        return;
    }
    std::uint64_t done = 0, size = 0;
    doc->GetIndexProgress(done, size);
    const int percent = size ? static_cast<int>(std::min<std::uint64_t>(done * 100 / size, 100)) : 0;
    m_pFrame->ShowProgress(percent, "Indexing the file:", [doc] { doc->CancelIndexing(); });
}

void CPacterraView::AppendIndexedRows()
{
    // A file's records are all stored, so the rows are the records one for one.
    const CObList& records = *GetDocument()->GetPacketList();
    for (int at = m_pModel->GetRowCount(); at < records.GetCount(); ++at)
        m_pModel->AppendRow(static_cast<const CPacketObj*>(records.GetAtIndex(at)));
    m_pModel->Flush();
    FitColumns();
    if (IsDisplayFiltered())
        m_pFrame->SetDisplayedCount(m_pModel->GetDisplayedCount());
}

void CPacterraView::OnUpdate(CDocumentObserver*, long hint, CObject*)
{
    if (hint == CPacterraDoc::kHintRecordsAppended) {
        AppendIndexedRows();
        ShowIndexProgress();
        return;
    }
    if (hint == CPacterraDoc::kHintIndexEnded) {
        AppendIndexedRows();
        ShowIndexProgress();
        const auto& result = GetDocument()->GetIndexResult();
        if (result.outcome == CCaptureScanner::Cancelled) {
            CString text;
            text.Format("Indexing cancelled: the list shows the first %d frames of the file", result.frames);
            m_pFrame->SetMessageText(text);
        }
        // The statistics windows showed the last refresh while the list grew: they count every record now.
        m_statsCommands->OnDocumentChanged();
        return;
    }
    if (hint == CPacterraDoc::kHintStreamsReady) {
        // What was shown without the analysis gains it: the warning rows' colours, the packet's stream items.
        m_pModel->RefreshRowColors();
        if (m_shownRow.isValid() && selectionModel()->isRowSelected(m_shownRow.row(), QModelIndex()))
            OnClickList();
        return;
    }
    if (hint != CDocument::kHintDeletingContents)
        return;
    m_analyzeCommands->CloseWindows();
    m_statsCommands->CancelPasses();
    m_pModel->RemoveAll();
    m_shownRow = QPersistentModelIndex();
    FitColumns();
}

void CPacterraView::SetupList()
{
    if (m_bListReady)
        return;
    m_bListReady = true;
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setIconSize(QSize(16, 16));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next pane, as in any window; the arrows move within it.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + 4, 18));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setStretchLastSection(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ApplyListColors();
    m_fittedLongTexts = 0;
    for (int column = 0; column < CPacketListModel::kColumns; ++column) {
        m_fitWidths[static_cast<std::size_t>(column)] = GetFitWidth(column, 0);
        setColumnWidth(column, m_fitWidths[static_cast<std::size_t>(column)]);
    }

    m_engine.SetNotifyWindow(this);
    CStringArray descriptions;
    if (m_engine.EnumerateAdapters())
        m_engine.GetAdapterDescriptions(descriptions);
    // A stream another program writes, and a capture on another machine, are offered after the adapters.
    descriptions.Add(kPipeListEntry);
    descriptions.Add(CRemoteCaptureDlg::kListEntry);
    m_pFrame->FillAdapterCombo(descriptions);
}

int CPacterraView::GetFitWidth(int column, unsigned longTexts) const
{
    // A column is half again as wide as its header text, blanks included.
    const int header =
        horizontalHeader()->fontMetrics().horizontalAdvance(QString::fromLatin1(CPacketListModel::kHeaders[column]))
        * 15 / 10;
    const QFontMetrics fm = fontMetrics();
    // The widest of the given characters, for texts whose digits can be any of them.
    const auto widest = [&fm](const char* chars) {
        QChar wide = QLatin1Char(chars[0]);
        for (const char* c = chars; *c; ++c)
            if (fm.horizontalAdvance(QLatin1Char(*c)) > fm.horizontalAdvance(wide))
                wide = QLatin1Char(*c);
        return wide;
    };
    // The longest texts of the Type and address columns for tagged frames and IPv6 packets.
    QString longest;
    if (column == 5 && (longTexts & CRowTexts::kTaggedType)) {
        longest = QStringLiteral("VLAN-IPv6-ICMPv6");
    } else if (column == 5 && (longTexts & CRowTexts::kIpv6Addresses)) {
        longest = QStringLiteral("IPv6-ICMPv6");
    } else if ((column == 6 || column == 7) && (longTexts & CRowTexts::kIpv6Addresses)) {
        // Eight groups of four hex digits, then the port.
        const QString group(4, widest("0123456789abcdef"));
        longest = QStringList(8, group).join(QLatin1Char(':')) + QLatin1Char('/') + QString(5, widest("0123456789"));
    }
    if (longest.isEmpty())
        return header;
    // The item delegate keeps a margin on either side of a cell's text; two average characters more keep the
    // centred text clear of the grid lines.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return std::max(header, fm.horizontalAdvance(longest) + 2 * margin + 2 * fm.averageCharWidth());
}

void CPacterraView::FitColumns()
{
    const unsigned longTexts = m_pModel->GetLongTexts();
    if (longTexts == m_fittedLongTexts)
        return;
    m_fittedLongTexts = longTexts;
    for (int column = 0; column < CPacketListModel::kColumns; ++column) {
        int& fitted = m_fitWidths[static_cast<std::size_t>(column)];
        if (columnWidth(column) != fitted)
            continue; // the user's width
        fitted = GetFitWidth(column, longTexts);
        setColumnWidth(column, fitted);
    }
}

void CPacterraView::ApplyListColors()
{
    using namespace ProfileKeys;
    const auto background = static_cast<COLORREF>(
        GetProfileInt(kColorSection, kListViewColor, static_cast<int>(kListViewColorDefault)));
    const auto text = static_cast<COLORREF>(
        GetProfileInt(kColorSection, kListViewTextColor, static_cast<int>(kListViewTextColorDefault)));
    m_pModel->SetColors(background, text);
    // The warning rows' colours are the bad-TCP rule's, while the user keeps the default rules.
    const auto rgb = [](int ref) {
        const QColor color = ToQColor(static_cast<COLORREF>(ref));
        return static_cast<std::uint32_t>(color.rgb() & 0xFFFFFF);
    };
    m_coloringCommands->SetWarningColors(
        rgb(GetProfileInt(kColorSection, kWarningRowTextColor, static_cast<int>(kWarningRowTextColorDefault))),
        rgb(GetProfileInt(kColorSection, kWarningRowColor, static_cast<int>(kWarningRowColorDefault))));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ToQColor(background));
    pal.setColor(QPalette::Text, ToQColor(text));
    setPalette(pal);
}

void CPacterraView::RebuildList()
{
    m_pModel->RemoveAll();
    for (const CObject* object : *GetDocument()->GetPacketList()) {
        const auto* packet = static_cast<const CPacketObj*>(object);
        m_pModel->AppendRow(packet);
    }
    m_pModel->Flush();
    FitColumns();
    if (IsDisplayFiltered())
        m_pFrame->SetDisplayedCount(m_pModel->GetDisplayedCount());
}

void CPacterraView::OnStartCapture()
{
    const CString description = m_pFrame->GetSelectedAdapter();
    if (description.IsEmpty())
        return;
    CString name = m_engine.GetAdapterName(description);
    if (description == kPipeListEntry) {
        if ((name = AskPipePath(window())).IsEmpty())
            return;
        m_pFrame->SelectAdapter(name);
    } else if (description == CRemoteCaptureDlg::kListEntry) {
        CRemoteCaptureDlg dialog(window());
        if (dialog.exec() != QDialog::Accepted)
            return;
        const CRemoteTarget target = dialog.GetTarget();
        m_engine.SetRemoteSettings(target);
        name = CString(target.ToUrl());
        m_pFrame->SelectAdapter(name);
    } else if (name.IsEmpty() && CRemoteTarget::IsUrl(description.str())) {
        // A remote host chosen before: with the settings kept for it.
        m_engine.SetRemoteSettings(CRemoteCaptureDlg::Load(description.str()));
        name = description;
    } else if (name.IsEmpty() && CPipeSource::IsPipeName(description)) {
        name = description;
    }
    if (name.IsEmpty())
        return;
    // A reason shown for an earlier run does not belong to this one.
    m_pFrame->SetMessageText(kIdleMessage);
    if (m_engine.Start(name))
        m_flushTimer->start();
}

void CPacterraView::OnStopCapture()
{
    m_engine.Stop();
}

void CPacterraView::OnSetup()
{
    CGeneralSetup sheet("General Setup", window());
    sheet.m_pageBuffer.m_nBufferSetting = m_arrival.GetBufferSize();
    if (sheet.DoModal() != IDOK)
        return;
    ApplyListColors();
    viewport()->update();
    m_arrival.SetBufferSize(std::clamp(sheet.m_pageBuffer.m_nBufferSetting, 0, 99));
    m_pFrame->ApplyTreeColors();
}

void CPacterraView::OnViewAdapters()
{
    CNetworkAdaptersDlg dialog(window(), m_engine.GetDeviceListSource());
    dialog.DoModal();
}

void CPacterraView::OnPacketArrived(const pcap_pkthdr* header, const BYTE* data)
{
    m_arrival.OnPacketArrived(header, data);
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void CPacterraView::OnCaptureEnded(const CString& reason)
{
    FlushPending();
    // A stream (a pipe, a FIFO) that came to its end gives no reason.
    m_pFrame->SetMessageText(reason.IsEmpty() ? CString("The capture stream ended.") : reason);
    // The statistics windows showed the last live refresh: they count every frame the capture stored.
    m_statsCommands->OnDocumentChanged();
}

const CCaptureFilter& CPacterraView::GetCaptureFilter() const
{
    return m_pFrame->GetCaptureFilter();
}

int CPacterraView::GetRowCount() const
{
    return m_pModel->GetRowCount();
}

void CPacterraView::AppendRow(int number, bool stored, const CString& time, int length)
{
    const CObList* packets = GetDocument()->GetPacketList();
    m_pModel->AppendRow(stored ? static_cast<const CPacketObj*>(packets->GetTail()) : nullptr, number, time, length);
}

void CPacterraView::ShowBufferFull()
{
    FlushPending();
    CArrivalHost::ShowBufferFull();
}

void CPacterraView::SetCapturedCount(int count)
{
    m_nShownCaptured = count;
    m_bCountersDirty = true;
}

void CPacterraView::SetFilteredCount(int count)
{
    m_nShownFiltered = count;
    m_bCountersDirty = true;
}

void CPacterraView::SetBufferUsage(int percent)
{
    m_nShownUsage = percent;
    m_bCountersDirty = true;
}

void CPacterraView::ShowCounters()
{
    m_pFrame->SetFilteredCount(m_nShownFiltered);
    m_pFrame->SetCapturedCount(m_nShownCaptured);
    m_pFrame->SetBufferUsage(m_nShownUsage);
    m_bCountersDirty = false;
}

void CPacterraView::FlushPending()
{
    // Follow the newest row only while the user is at the end of the list.
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const bool flushed = m_pModel->Flush();
    FitColumns();
    if (flushed && atEnd)
        scrollToBottom();
    if (IsDisplayFiltered())
        m_pFrame->SetDisplayedCount(m_pModel->GetDisplayedCount());
    if (m_bCountersDirty)
        ShowCounters();
    if (!m_engine.IsCapturing())
        m_flushTimer->stop();
}
