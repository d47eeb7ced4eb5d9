#pragma once
// CPacterraView: the packet list, one row per stored frame. It owns the capture engine, receives every
// captured frame, and carries the capture commands.
#include "capture/CaptureEngine.h"
#include "capture/PacketReceiver.h"
#include "filter/ConversationFilter.h"
#include "filter/DisplayFilter.h"
#include "framework/ui/View.h"
#include "framework/ui/ViewPrinting.h"
#include "packetlist/PacketArrival.h"
#include "packetlist/PacketListModel.h"
#include "printing/PacketListPrinter.h"
#include "stats/ui/IoGraphWindow.h"
#include "stats/ui/StatsWindow.h"
#include "streams/StreamAnalysis.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class CPacketListHost;
class CPacterraDoc;
class CPacketObj;
class QMenu;
class CExpertInfoDlg;
class CFollowStreamDlg;
class QTimer;

class CPacterraView : public QTableView, public CView, public CPacketReceiver, public CArrivalHost,
                      public CViewPrinting {
    Q_OBJECT
public:
    CPacterraView(CPacketListHost* frame, QWidget* parent = nullptr);
    ~CPacterraView() override;

    CPacterraDoc* GetDocument() const;
    CCaptureEngine& GetEngine() { return m_engine; }
    CPacketListModel* GetModel() const { return m_pModel; }
    CPacketArrival& GetArrival() { return m_arrival; }
    QWidget* GetWidget() override { return this; }

    void OnInitialUpdate() override;
    // Lets go of every row before the document deletes its records.
    void OnUpdate(CDocumentObserver* sender, long hint, CObject* hintObject) override;
    // One-time set-up of the list: colours, columns, the engine's receiver and the adapter list.
    void SetupList();
    // Empties the list and refills it from the document, head to tail.
    void RebuildList();
    // Reads the list colours from the profile.
    void ApplyListColors();
    // The width a column takes for rows that may show the longer texts `longTexts` (CRowTexts::LongTexts):
    // half again its header text, or the longest such text with the cell's margins, whichever is wider.
    int GetFitWidth(int column, unsigned longTexts) const;

    void OnStartCapture();
    void OnStopCapture();

    // Tools > Setup: the settings sheet; list colours, buffer setting and tree colours follow only its OK.
    void OnSetup();
    // The adapter information dialog, over the engine's device list.
    void OnViewAdapters();
    // NM_CLICK: shows the record of the first selected row in the explorer and output panes, or empties
    // both when the row has no bytes. Moving through the list with the keyboard shows the packet under the
    // selection too.
    void OnClickList();

    // Shows every row appended so far and the latest counters; runs on a timer during a capture.
    void FlushPending();

    // The display filter, find and go-to (PacterraViewFilter.cpp).
    // Shows only the rows that match `expression` (every row when it is empty); false, with the error in the
    // message pane, when it does not compile. The selected packet stays selected while it matches.
    bool ApplyDisplayFilter(const CString& expression);
    void ClearDisplayFilter();
    bool IsDisplayFiltered() const;
    // Edit > "Find Packet...": opens the find bar.
    void OnFindPacket();
    // Selects and shows the next (previous) displayed row that the find bar's query matches, wrapping round
    // with a message; false when none matches or the query is wrong.
    bool OnFindNext(bool forward);
    // Edit > "Go to Packet...": asks for a number and selects that packet.
    void OnGoToPacket();
    // Selects and shows the displayed row of packet `number`; false, with a message, when it has none.
    bool GoToPacket(int number);
    // File > "Export Displayed...": asks for a name and saves the displayed packets there.
    void OnExportDisplayed();
    // The records of the displayed rows, in list order (rows without a record are left out).
    std::vector<const CPacketObj*> GetDisplayedRecords() const;
    // Selects the displayed row, scrolls it into view and shows its packet.
    void SelectRow(int row);

    // The row's context menu (PacterraViewContext.cpp), for the selected row: Follow, Conversation Filter and
    // Copy, each item routed as a command and greyed where it does not apply.
    QMenu* CreateRowMenu(QWidget* parent);
    // The expression selecting the selected packet's conversation at that level, both directions; empty when
    // the packet has no such conversation or the expression would not compile.
    CString GetRowConversationFilter(ConversationLevel level) const;
    // The selected row's cells, tab-separated, and its packet's bytes as the hex pane shows them.
    CString GetRowSummaryText() const;
    CString GetRowHexDump() const;
    // Analyze (PacterraViewAnalyze.cpp). The selected packet's stream of that protocol, if it has one; none
    // while the document's analysis is not ready (see CanFollow).
    std::optional<CStreamId> GetSelectedStream(StreamProtocol protocol) const;
    // Whether the selected packet carries that protocol, so that it will have a stream once the analysis is
    // ready.
    bool CanFollow(StreamProtocol protocol) const;
    // The document's stream analysis, waiting for a pass under way with a progress box; null when the user
    // cancelled the wait (the pass goes on).
    const CStreamAnalysis* WaitForStreamAnalysis();
    // "Follow TCP Stream" / "Follow UDP Stream": opens the window on the selected packet's stream (null when
    // it has none).
    CFollowStreamDlg* OnFollowStream(StreamProtocol protocol);
    // "Expert Information": opens its window.
    CExpertInfoDlg* OnExpertInfo();
    // Selects the row of the record at `position` in the document; false, with a message, when the display
    // filter hides it.
    bool SelectRecord(int position);
    // Statistics > a window (PacterraViewStats.cpp): opens the window of that kind, or shows it again, and
    // starts its pass.
    CStatsWindow* OpenStatsWindow(CStatsWindow::Kind kind);
    // Statistics > "I/O Graph": opens its window, or shows it again, and starts its pass.
    CIoGraphWindow* OpenIoGraph();

    // CPacketReceiver
    void OnPacketArrived(const pcap_pkthdr* header, const BYTE* data) override;
    void OnCaptureEnded(const CString& reason) override;

    // CArrivalHost
    const CCaptureFilter& GetCaptureFilter() const override;
    int GetRowCount() const override;
    void AppendRow(int number, bool stored, const CString& time, int length) override;
    void SetCapturedCount(int count) override;
    void SetFilteredCount(int count) override;
    void SetBufferUsage(int percent) override;
    void StopCapture() override { OnStopCapture(); }
    void ShowBufferFull() override;

    // Printing: the four operations hand the job to m_printer (PacterraViewPrint.cpp).
    bool OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(QPainter* pDC, CPrintInfo* pInfo) override;
    void OnPrint(QPainter* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(QPainter* pDC, CPrintInfo* pInfo) override;
    CPacketListPrinter& GetListPrinter() { return m_printer; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // A right click selects the row under the pointer first.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowCounters();
    // Widens the Type and address columns when rows with longer texts (tags, IPv6) have been appended, and
    // narrows them back when the list is emptied; a column the user resized keeps the user's width.
    void FitColumns();
    void SetupFilterCommands();
    void SetupContextCommands();
    // The selected row's record, or null.
    const CPacketObj* GetSelectedRecord() const;
    void SetupAnalyzeCommands();
    // Closes the Follow and Expert windows.
    void CloseAnalysisWindows();
    void SetupStatsCommands();
    // Stops the statistics windows' passes before the records they read go away.
    void CancelStatsPasses();
    // The selected row, or -1.
    int GetSelectedRow() const;
    // The print commands, and the list and titles the printer uses until the next initial update.
    void SetupPrinting();
    void InitPrinting();
    QWidget* GetPrintParent() override { return window(); }

    CCaptureEngine m_engine;
    bool m_bListReady = false;
    CPacketListHost* m_pFrame; // the window around the list
    CPacketListModel* m_pModel;
    CPacketArrival m_arrival;
    QTimer* m_flushTimer;
    bool m_bCountersDirty = false;
    // The longer texts the columns were last fitted to, and the widths given to them then.
    unsigned m_fittedLongTexts = 0;
    std::array<int, CPacketListModel::kColumns> m_fitWidths{};
    // The counters as last given by the arrival path; the panes catch up on the next flush.
    int m_nShownCaptured = 0, m_nShownFiltered = 0, m_nShownUsage = 0;

    CPacketListPrinter m_printer;
    // The applied display filter; the model refers to it while the list is filtered.
    CDisplayFilter m_displayFilter;
    // The row whose packet the panes show (invalid: none), so a click and the selection change it causes
    // show once.
    QPersistentModelIndex m_shownRow;
    int m_nShowCount = 0;        // packets shown so far
    bool m_bShownByPress = false; // the last press showed a packet: its click shows nothing more
    // The Follow and Expert windows open over this document.
    std::vector<QPointer<QWidget>> m_analysisWindows;

    class CStatsHost;
    std::shared_ptr<CStatsHost> m_statsHost; // shared: its type is complete only where it is made
    // Windows of the main window, deleted with the view that is their host (or by the main window first).
    std::array<QPointer<CStatsWindow>, 4> m_statsWindows;
    QPointer<CIoGraphWindow> m_ioGraph;
};
