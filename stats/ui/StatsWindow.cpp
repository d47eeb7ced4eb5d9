/*
 * Builds a statistics window of one kind, counts the records in the background and shows, copies
 * or filters by the result. Refresh gives CStatsRunner two closures: one decides on the window's
 * thread whether the shown pass can be extended, the other counts on the worker and leaves its
 * result in m_running. When the runner reports finished, that result becomes m_pass and fills the
 * tables or the tree. Marks of the first and last record go with each counted pass and tell later
 * whether the list still holds the same records. A shown pass is not modified; an extension works
 * on a copy.
 */
#include "stats/ui/StatsWindow.h"

#include "filter/ConversationFilter.h"
#include "framework/ObList.h"
#include "stats/ui/StatsHost.h"
#include "stats/ui/StatsTableModel.h"
#include "app/PacketListSource.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimeZone>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Must follow the numeric order of StatsLevel: tabs are added in this order, but ShowPass labels a
// tab by its level's value, and CopyText turns a tab's index back into a level through this array.
constexpr StatsLevel kLevels[] = {StatsLevel::Ethernet, StatsLevel::Ipv4, StatsLevel::Ipv6, StatsLevel::Tcp,
                                  StatsLevel::Udp};

const char* Title(CStatsWindow::Kind kind)
{
    switch (kind) {
    case CStatsWindow::Kind::Properties: return "Capture Properties";
    case CStatsWindow::Kind::Hierarchy: return "Protocol Hierarchy";
    case CStatsWindow::Kind::Conversations: return "Conversations";
    case CStatsWindow::Kind::Endpoints: return "Endpoints";
    }
    return "";
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A capture time: date and time to the microsecond, or the time of day alone for records that know no date
// (their time counts from midnight of day 0).
QString TimeText(const CFrameTime& base, std::int64_t relUs)
{
    // Nanoseconds are cut to whole microseconds before the offset is added.
    const std::int64_t us = base.seconds * 1'000'000 + base.nanoseconds / 1000 + relUs;
    // Rounding down keeps the remainder between 0 and 999,999 for negative times too: -1 us gives
    // second -1 and micro 999,999, where plain division would give 0 and -1.
    const std::int64_t seconds = FloorDiv(us, 1'000'000);
    const std::int64_t micro = us - seconds * 1'000'000;
    // A base under 172,800 seconds, two days, counts as undated. Such times are formatted in UTC,
    // because the local offset would shift the time of day; dated ones are shown in local time.
    const bool dated = base.seconds >= 2 * 86'400;
    const QDateTime time = dated ? QDateTime::fromSecsSinceEpoch(seconds)
                                 : QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    return time.toString(dated ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("HH:mm:ss"))
        + QStringLiteral(".%1").arg(micro, 6, 10, QLatin1Char('0'));
}

CConversationEnd End(const CEndpoint& endpoint, BYTE length, StatsLevel level)
{
    CConversationEnd end;
    end.address = CString(AddressText(endpoint.address.data(), length));
    // -1 stands for no port at the levels that have none, so it cannot be confused with port 0.
    end.port = HasPorts(level) ? endpoint.port : -1;
    return end;
}
}

CStatsWindow::CStatsWindow(Kind kind, IStatsHost* host, QWidget* parent)
    : QWidget(parent, Qt::Window), m_kind(kind), m_host(host)
{
    // Closing only hides the window, so its pass and settings are there when it is shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    m_runner = new CStatsRunner(host, this);
    if (kind == Kind::Conversations || kind == Kind::Endpoints)
        BuildTables();
    else
        BuildTree();
    // Exactly one of the two was built above; the tree is taken when there are no tabs.
    layout->addWidget(m_tabs ? static_cast<QWidget*>(m_tabs) : m_tree, 1);
    layout->addLayout(m_runner->GetBar());

    connect(m_runner, &CStatsRunner::refreshRequested, this, [this](bool live) { Refresh(live); });
    connect(m_runner, &CStatsRunner::copyRequested, this,
            [this] { QApplication::clipboard()->setText(Q(CopyText())); });
    connect(m_runner, &CStatsRunner::finished, this, [this] {
        // The order matters: ShowPass clears m_marks, so the marks of this pass are stored after
        // it. The other way round, no later refresh could extend the pass.
        ShowPass(std::move(m_running));
        m_marks = std::move(m_runningMarks);
    });
    resize(kind == Kind::Conversations ? 1100 : 760, kind == Kind::Properties ? 420 : 480);
    m_runner->UpdateTitle(QString::fromUtf8(Title(m_kind)));
}

CStatsWindow::~CStatsWindow()
{
    // The pass writes m_running: it ends before the members go.
    CancelPass();
}

void CStatsWindow::BuildTables()
{
    m_tabs = new QTabWidget(this);
    const auto table = m_kind == Kind::Conversations ? CStatsTableModel::Table::Conversations
                                                     : CStatsTableModel::Table::Endpoints;
    for (StatsLevel level : kLevels) {
        // Models and views are indexed by the level's value, which is how GetModel and
        // GetTableView find them.
        const auto i = static_cast<std::size_t>(level);
        m_models[i] = new CStatsTableModel(table, level, this);
        auto* proxy = new CStatsSortProxy(this);
        // Each level has its own proxy, so sorting one tab leaves the others in their order.
        proxy->setSourceModel(m_models[i]);
        proxy->setSortRole(CStatsTableModel::kSortRole);
        auto* view = new QTableView(m_tabs);
        view->setModel(proxy);
        view->setSortingEnabled(true);
        // The command line's order until the user picks a column.
        view->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        // Column widths from the rows shown and the first hundred (the most frames), not from every row.
        view->horizontalHeader()->setResizeContentsPrecision(100);
        view->setWordWrap(false);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, level](const QPoint& pos) { OnTableMenu(level, pos); });
        // Port columns are hidden rather than left out, so a column number means the same at every
        // level. Copying skips hidden columns.
        if (!HasPorts(level)) {
            view->setColumnHidden(table == CStatsTableModel::Table::Conversations ? int(kConvPortA) : int(kEndPort), true);
            if (table == CStatsTableModel::Table::Conversations)
                view->setColumnHidden(kConvPortB, true);
        }
        m_views[i] = view;
        // The tab stays without text until ShowPass knows its row count.
        m_tabs->addTab(view, QString());
    }
}

void CStatsWindow::BuildTree()
{
    m_tree = new QTreeWidget(this);
    m_tree->setRootIsDecorated(m_kind == Kind::Hierarchy);
    m_tree->setUniformRowHeights(true);
    if (m_kind == Kind::Hierarchy) {
        m_tree->setHeaderLabels({QStringLiteral("Protocol"), QStringLiteral("Frames"), QStringLiteral("% Frames"),
                                 QStringLiteral("Bytes"), QStringLiteral("% Bytes"), QStringLiteral("End Frames"),
                                 QStringLiteral("End Bytes")});
        m_tree->header()->setStretchLastSection(false);
        m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { OnTreeMenu(pos); });
    } else {
        m_tree->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    }
}

// Describes the first and last of the first `count` records by content, time, number and length,
// so that two lists can be compared without keeping either. With one record both marks describe
// record 0; with none the result is empty, which Refresh takes as nothing to extend.
CStatsWindow::CRecordMarks CStatsWindow::MarksOf(const IFrameSource& source, int count)
{
    CRecordMarks marks;
    // An empty list has no records to mark.
    for (int position : {0, count - 1}) {
        if (position < 0 || position >= count)
            break;
        CRecordMark& mark = marks.emplace_back();
        std::vector<BYTE> scratch;
        const auto bytes = source.GetBytes(position, scratch);
        // The mark owns a copy, as the bytes returned may lie in the scratch buffer, which ends
        // with this loop step.
        mark.bytes.assign(bytes.begin(), bytes.end());
        mark.time = source.GetTime(position);
        mark.number = source.GetNumber(position);
        mark.wireLength = source.GetWireLength(position);
    }
    return marks;
}

void CStatsWindow::Refresh(bool extend)
{
    // Waits for the old pass first, since its thread writes m_running, which is reset next.
    CancelPass();
    m_running.reset();
    // The shown pass goes on only over the same records in the same scope: a list that was replaced (a new
    // capture, another file) or shrank starts again from its first record. Decided before the pass starts.
    auto base = std::make_shared<std::shared_ptr<const CStatsPass>>();
    // Both closures share `base`: this one fills it and the worker reads it. No lock is needed,
    // because the runner calls this one to its end before it starts the thread.
    const auto prepare = [this, extend, base](const IFrameSource& source, int count, const std::string& filterText) {
        // Taken over the new count and held aside until the pass finishes; after a cancelled pass
        // m_marks still fits the shown one.
        m_runningMarks = MarksOf(source, count);
        // Say the shown pass covers 1,000 frames and the list now has 1,200. It is extended only
        // if the filter text is the same and records 0 and 999 still match the marks; counting
        // then goes on at record 1,000. If any test fails, `base` stays null and the count starts
        // at 0. The size test comes before MarksOf, which would otherwise read past the end of a
        // list that shrank.
        if (extend && m_pass && !m_marks.empty() && m_runner->GetFilterText() == filterText
            && m_pass->GetFrameCount() <= count && MarksOf(source, m_pass->GetFrameCount()) == m_marks)
            *base = m_pass;
        // This is also where the progress bar starts.
        return *base ? (*base)->GetFrameCount() : 0;
    };
    m_runner->Start(
        [this, base](const IFrameSource& source, int count, std::shared_ptr<const CDisplayFilter> scope,
                     const std::atomic<bool>& stop, std::atomic<int>& done) {
            CStatsOptions options;
            options.filter = std::move(scope);
            auto pass = std::make_shared<CStatsPass>(options);
            // The copy is read from the shown pass, which the window's thread only reads meanwhile.
            if (*base)
                *pass = **base;
            pass->Update(source, count, &stop, &done);
            // A pass that was stopped has read fewer frames than asked. Returning false keeps
            // finished from being emitted, so the window goes on showing the previous pass.
            if (pass->GetFrameCount() != count)
                return false;
            // Written on the worker's thread. The window reads it only after finished, or resets
            // it after CancelPass has waited for the thread.
            m_running = std::move(pass);
            return true;
        },
        prepare);
}

// `pass` must not be null: its scope is read right away.
void CStatsWindow::ShowPass(std::shared_ptr<const CStatsPass> pass)
{
    m_pass = std::move(pass);
    // A pass handed in has no marks of its own, and old ones would describe other records. Without
    // marks Refresh counts from the start.
    m_marks.clear();
    m_runner->SetState(QStringLiteral("%1 frames").arg(m_pass->GetScope().frames));
    ShowPass();
}

void CStatsWindow::ShowPass()
{
    // Repeated for each pass, because the title also carries the filter the pass was limited to.
    m_runner->UpdateTitle(QString::fromUtf8(Title(m_kind)));
    switch (m_kind) {
    case Kind::Properties: ShowProperties(); break;
    case Kind::Hierarchy: ShowHierarchy(); break;
    case Kind::Conversations:
    case Kind::Endpoints:
        for (StatsLevel level : kLevels) {
            const auto i = static_cast<std::size_t>(level);
            // The five models share the one pass; each takes the rows of its own level.
            m_models[i]->SetPass(m_pass);
            m_tabs->setTabText(static_cast<int>(i), QStringLiteral("%1 \u00b7 %2")
                                                        .arg(QString::fromUtf8(LevelTitle(level)))
                                                        .arg(m_models[i]->rowCount()));
            // Done after the rows are in, since the widths are measured from them.
            m_views[i]->resizeColumnsToContents();
        }
        break;
    }
}

void CStatsWindow::ShowHierarchy()
{
    m_tree->clear();
    const auto& nodes = m_pass->GetHierarchy();
    const CStatsCounts scope = m_pass->GetScope();
    // Items are found by node index, not by display position, because a node names its parent by
    // index.
    std::vector<QTreeWidgetItem*> items(nodes.size(), nullptr);
    // The order must give a parent before its children: a child is created under its parent's
    // item, which is still null until the parent's turn.
    for (int index : HierarchyOrder(*m_pass)) {
        const CHierarchyNode& node = nodes[static_cast<std::size_t>(index)];
        auto* item = node.parent < 0 ? new QTreeWidgetItem(m_tree)
                                     : new QTreeWidgetItem(items[static_cast<std::size_t>(node.parent)]);
        items[static_cast<std::size_t>(index)] = item;
        item->setText(0, QString::fromUtf8(ProtocolTitle(node.protocol)));
        // The word is kept beside the title because OnTreeMenu uses it as the filter expression.
        item->setData(0, Qt::UserRole, QString::fromUtf8(ProtocolWord(node.protocol)));
        item->setText(1, Q(HierarchyCell(node, kHierFrames)));
        // Shares are of the whole scope, not of the parent: 50 frames out of 200 are 25 percent at
        // any depth, so siblings need not add up to 100.
        item->setText(2, Q(PercentText(node.all.frames, scope.frames)));
        item->setText(3, Q(HierarchyCell(node, kHierBytes)));
        item->setText(4, Q(PercentText(node.all.bytes, scope.bytes)));
        item->setText(5, Q(HierarchyCell(node, kHierEndFrames)));
        item->setText(6, Q(HierarchyCell(node, kHierEndBytes)));
        for (int column = 1; column < 7; ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Expanded before the columns are sized, so that the indented names of nested protocols count
    // for the width.
    m_tree->expandAll();
    for (int column = 0; column < m_tree->columnCount(); ++column)
        m_tree->resizeColumnToContents(column);
}

void CStatsWindow::ShowProperties()
{
    m_tree->clear();
    const auto add = [this](const QString& name, const QString& value) {
        auto* item = new QTreeWidgetItem(m_tree, {name, value});
        item->setData(0, Qt::UserRole, value);
    };
    const QString path = Q(m_host->GetPathName().str());
    const QFileInfo file(path);
    // An unsaved capture has no file to ask, so format, size and modification time are left out
    // for it.
    add(QStringLiteral("File"), path.isEmpty() ? QStringLiteral("(not saved)") : file.fileName());
    if (!path.isEmpty()) {
        add(QStringLiteral("Format"), Q(m_host->GetFormatName().str()));
        add(QStringLiteral("Size"), QStringLiteral("%1 bytes").arg(file.size()));
        add(QStringLiteral("Modified"), file.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    const CStatsPass& pass = *m_pass;
    const CStatsCounts scope = pass.GetScope();
    // No first time means that no frame was in scope; elapsed is then 0 and the averages below
    // become dashes.
    const std::int64_t elapsed = pass.GetFirstUs() ? pass.GetLastUs() - *pass.GetFirstUs() : 0;
    const QString none = QStringLiteral("\u2014");
    // Both rows test the first time, as the last one has a meaning only when there was a first.
    add(QStringLiteral("First frame"), pass.GetFirstUs() ? TimeText(pass.GetBaseTime(), *pass.GetFirstUs()) : none);
    add(QStringLiteral("Last frame"), pass.GetFirstUs() ? TimeText(pass.GetBaseTime(), pass.GetLastUs()) : none);
    add(QStringLiteral("Elapsed"), Q(SecondsText(elapsed)) + QStringLiteral(" s"));
    // Counts the frames the pass has read, while the next row counts those within its filter; the
    // averages use the latter.
    add(QStringLiteral("Frames stored"), QString::number(pass.GetFrameCount()));
    add(QStringLiteral("Frames displayed"), QString::number(scope.frames));
    add(QStringLiteral("Bytes"), QString::number(scope.bytes));
    const double seconds = static_cast<double>(elapsed) / 1e6;
    // 500 frames over 2,500,000 us give 200.0. A single frame has no elapsed time, so it gets a
    // dash instead of a division by zero.
    add(QStringLiteral("Average frames/s"),
        elapsed > 0 ? QString::number(static_cast<double>(scope.frames) / seconds, 'f', 1) : none);
    add(QStringLiteral("Average bits/s"), elapsed > 0 ? Q(BitsPerSecondText(scope.bytes, elapsed)) : none);
    add(QStringLiteral("Average frame size"),
        scope.frames ? QString::number(static_cast<double>(scope.bytes) / static_cast<double>(scope.frames), 'f', 1)
                     : none);
    // These counters belong to a live capture and are read from the host now, not from the pass,
    // so they can be ahead of the rows above.
    if (m_host->IsCapturing()) {
        add(QStringLiteral("Captured"), QString::number(m_host->GetCapturedCount()));
        add(QStringLiteral("Filtered"), QString::number(m_host->GetFilteredCount()));
        const auto dropped = m_host->GetDroppedCount();
        // An unknown number of drops shows a dash, as 0 would claim that none were lost.
        add(QStringLiteral("Dropped by the kernel"), dropped ? QString::number(*dropped) : none);
    }
    m_tree->resizeColumnToContents(0);
}

CStatsTableModel* CStatsWindow::GetModel(StatsLevel level) const
{
    return m_models[static_cast<std::size_t>(level)];
}

QTableView* CStatsWindow::GetTableView(StatsLevel level) const
{
    return m_views[static_cast<std::size_t>(level)];
}

// Gives what the window shows as CSV, or an empty text before the first pass has finished.
// Properties are read back from the tree, the hierarchy is made anew from the pass, and tables go
// through TableCsv to follow the user's sorting and columns.
std::string CStatsWindow::CopyText() const
{
    if (!m_pass)
        return {};
    CStatsRequest request;
    switch (m_kind) {
    case Kind::Properties: {
        std::string text = "property,value\n";
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = m_tree->topLevelItem(i);
            CStatsTable table;
            table.rows.push_back({item->text(0).toStdString(), item->text(1).toStdString()});
            const std::string line = CsvText(table);
            // CsvText puts a header line first even though this table has no headers. Cutting
            // through the first line break leaves just the row, in the same CSV form as the other
            // copies.
            text += line.substr(line.find('\n') + 1);
        }
        return text;
    }
    case Kind::Hierarchy: request.kind = StatsKind::Hierarchy; break;
    case Kind::Conversations:
    // The current index is -1 when no tab is selected; the first level is taken then.
    case Kind::Endpoints: return TableCsv(kLevels[std::max(0, m_tabs->currentIndex())]);
    }
    return CsvText(MakeStatsTable(*m_pass, request));
}

std::string CStatsWindow::TableCsv(StatsLevel level) const
{
    // The command line's words head the columns it has; the window's rates follow under words of their own.
    static const char* const kConversationWords[kConvColumnCount] = {
        "addr_a",   "port_a",   "addr_b",    "port_b",   "frames",  "bytes",  "frames_ab",
        "bytes_ab", "frames_ba", "bytes_ba", "rel_start", "duration", "bits_ab", "bits_ba"};
    static const char* const kEndpointWords[kEndColumnCount] = {"addr",      "port",     "frames",    "bytes",
                                                                "tx_frames", "tx_bytes", "rx_frames", "rx_bytes"};
    const CStatsTableModel* model = GetModel(level);
    const QTableView* view = GetTableView(level);
    // This is the proxy: its rows are in sorted order, while CellText expects rows of the model
    // underneath.
    const QAbstractItemModel* shown = view->model();
    const QHeaderView* header = view->horizontalHeader();
    // The columns shown, left to right, and the rows in the order the view sorts them.
    std::vector<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        // The user can drag columns, so each position from the left is turned into a column
        // number. With Bytes moved to the front, "bytes" leads the headers and its values lead
        // each row.
        const int column = header->logicalIndex(visual);
        if (!view->isColumnHidden(column))
            columns.push_back(column);
    }
    CStatsTable table;
    for (int column : columns)
        table.headers.emplace_back(m_kind == Kind::Conversations ? kConversationWords[column] : kEndpointWords[column]);
    for (int row = 0; row < shown->rowCount(); ++row) {
        // Any column would do for the mapping, as only the row is used; hidden columns still exist
        // in the proxy.
        const int modelRow = static_cast<const QSortFilterProxyModel*>(shown)->mapToSource(shown->index(row, 0)).row();
        auto& cells = table.rows.emplace_back();
        for (int column : columns)
            cells.push_back(model->CellText(modelRow, column).toStdString());
    }
    return CsvText(table);
}

// Makes the display filter for one row; `modelRow` is the model's row, not the proxy's. Direction
// 1 is A to B, 2 is B to A, anything else both ways. Endpoints ignore it. A row that does not
// exist gives an empty expression.
CString CStatsWindow::RowFilter(StatsLevel level, int modelRow, int direction) const
{
    const CStatsTableModel* model = GetModel(level);
    if (!model)
        return {};
    // The cast needs both enums to give the levels the same values, so a level added to one must
    // be added to the other.
    const auto conversationLevel = static_cast<ConversationLevel>(level);
    if (const CConversationStats* c = model->GetConversation(modelRow)) {
        const auto way = direction == 1 ? ConversationDirection::AToB
            : direction == 2            ? ConversationDirection::BToA
                                        : ConversationDirection::Both;
        // The low end of the key is passed as A and the high end as B, matching the Address A and
        // Address B columns; swapping them would turn the two arrows round.
        return ConversationFilter(conversationLevel, End(c->key.low, c->key.addressLength, level),
                                  End(c->key.high, c->key.addressLength, level), way);
    }
    if (const CEndpointStats* e = model->GetEndpoint(modelRow))
        return EndpointFilter(conversationLevel, End(e->endpoint, e->addressLength, level));
    return {};
}

void CStatsWindow::OnTableMenu(StatsLevel level, const QPoint& pos)
{
    QTableView* view = GetTableView(level);
    const QModelIndex index = view->indexAt(pos);
    // A click below the last row hits no cell and opens no menu.
    if (!index.isValid())
        return;
    // Mapped to the model's row at once, because RowFilter and CellText know nothing of the view's
    // sorting.
    const int row = static_cast<QSortFilterProxyModel*>(view->model())->mapToSource(index).row();
    QMenu menu(this);
    const auto apply = [this, level, row](int direction) {
        const CString expression = RowFilter(level, row, direction);
        // An empty expression means that the row gave no filter, so the applied one is left as it
        // is.
        if (!expression.IsEmpty())
            m_host->ApplyFilter(expression);
    };
    if (m_kind == Kind::Conversations) {
        QMenu* sub = menu.addMenu(QStringLiteral("Apply as Filter"));
        sub->addAction(QStringLiteral("A \u2194 B"), this, [apply] { apply(0); });
        sub->addAction(QStringLiteral("A \u2192 B"), this, [apply] { apply(1); });
        sub->addAction(QStringLiteral("B \u2192 A"), this, [apply] { apply(2); });
    } else {
        menu.addAction(QStringLiteral("Apply as Filter"), this, [apply] { apply(0); });
    }
    menu.addAction(QStringLiteral("Copy row"), this, [this, level, row] {
        const CStatsTableModel* model = GetModel(level);
        QStringList cells;
        // Cells come in the model's column order, wherever the user has dragged them, and hidden
        // port columns are skipped.
        for (int column = 0; column < model->columnCount(); ++column)
            if (!GetTableView(level)->isColumnHidden(column))
                cells << model->CellText(row, column);
        QApplication::clipboard()->setText(cells.join(QLatin1Char(',')));
    });
    // Positions from the view are relative to its viewport, below the header. exec returns only
    // when the menu closes, so the local menu lives long enough.
    menu.exec(view->viewport()->mapToGlobal(pos));
}

void CStatsWindow::OnTreeMenu(const QPoint& pos)
{
    const QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!item)
        return;
    // Read from column 0 whichever column was clicked, as ShowHierarchy stores the word only
    // there.
    const QString word = item->data(0, Qt::UserRole).toString();
    // "data" is no field of the display filter: its frames are those of the parent with nothing decoded above.
    if (word == QStringLiteral("data"))
        return;
    QMenu menu(this);
    // The protocol's word alone is the whole expression. It is captured by value, so the action
    // does not depend on the tree item.
    menu.addAction(QStringLiteral("Apply as Filter"), this,
                   [this, word] { m_host->ApplyFilter(CString(word.toStdString())); });
    menu.exec(m_tree->viewport()->mapToGlobal(pos));
}
