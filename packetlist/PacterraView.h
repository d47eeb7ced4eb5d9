#pragma once
// CPacterraView: the packet list, one row per stored frame. It owns the capture engine, receives every
// captured frame, and carries the capture commands; the extensions' commands are their controllers', which
// it routes to and serves through narrow hosts (PacterraViewHosts.cpp).
#include "capture/CaptureEngine.h"
#include "capture/PacketReceiver.h"
#include "coloring/ui/ColoringCommands.h"
#include "names/ui/NameCommands.h"
#include "filter/DisplayFilter.h"
#include "filter/ui/FilterCommands.h"
#include "framework/ui/View.h"
#include "framework/ui/ViewPrinting.h"
#include "packetlist/PacketArrival.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/RowMenuCommands.h"
#include "printing/PacketListPrinter.h"
#include "stats/ui/StatsCommands.h"
#include "streams/ui/AnalyzeCommands.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <array>
#include <memory>
#include <vector>

class CPacketListHost;
class CPacterraDoc;
class CPacketObj;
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

    // The display filter (PacterraViewFilter.cpp).
    // Shows only the rows that match `expression` (every row when it is empty); false, with the error in the
    // message pane, when it does not compile. The selected packet stays selected while it matches.
    bool ApplyDisplayFilter(const CString& expression);
    void ClearDisplayFilter();
    bool IsDisplayFiltered() const;
    // File > "Export Displayed...": asks for a name and saves the displayed packets there.
    void OnExportDisplayed();
    // The records of the displayed rows, in list order (rows without a record are left out).
    std::vector<const CPacketObj*> GetDisplayedRecords() const;
    // Selects the displayed row, scrolls it into view and shows its packet.
    void SelectRow(int row);

    // Selects the row of the record at `position` in the document; false, with a message, when the display
    // filter hides it.
    bool SelectRecord(int position);

    // The extensions' command controllers: Filter and Find, the row's context menu, Analyze, Statistics.
    CFilterCommands& GetFilterCommands() { return *m_filterCommands; }
    CRowMenuCommands& GetRowMenuCommands() { return *m_rowMenuCommands; }
    CAnalyzeCommands& GetAnalyzeCommands() { return *m_analyzeCommands; }
    CStatsCommands& GetStatsCommands() { return *m_statsCommands; }
    CColoringCommands& GetColoringCommands() { return *m_coloringCommands; }
    CNameCommands& GetNameCommands() { return *m_nameCommands; }
    // Names changed (a switch, or a name the external resolver found): the list's texts and the packet on show.
    void OnNamesChanged();
    // Repaints the rows in the rules' colours (or the list's, with colouring off); a display filter that reads
    // frame.coloring_rule.name is judged again, and the packet on show shows its rule.
    void OnColoringChanged();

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
    // The rows of the records a file's indexing appended, and its progress bar (hidden once it is done).
    void AppendIndexedRows();
    void ShowIndexProgress();
    // Widens the Type and address columns when rows with longer texts (tags, IPv6) have been appended, and
    // narrows them back when the list is emptied; a column the user resized keeps the user's width.
    void FitColumns();
    // Makes the controllers and routes the commands this view does not serve to them.
    void SetupCommandControllers();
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

    class CHosts;
    struct CHostsDeleter {
        void operator()(CHosts* hosts) const; // where the type is complete
    };
    // Declared first: they go after the controllers that use them.
    std::unique_ptr<CHosts, CHostsDeleter> m_hosts;
    std::unique_ptr<CFilterCommands> m_filterCommands;
    std::unique_ptr<CRowMenuCommands> m_rowMenuCommands;
    std::unique_ptr<CAnalyzeCommands> m_analyzeCommands;
    std::unique_ptr<CStatsCommands> m_statsCommands;
    std::unique_ptr<CColoringCommands> m_coloringCommands;
    std::unique_ptr<CNameCommands> m_nameCommands;
};
