/*
 * Turns the controls into options for a counting pass and shows what the pass returns. Refresh
 * compiles the line filters and hands the runner a body, which leaves its result in m_running; the
 * runner's finished signal then moves that to m_pass, and ShowPass gives it to the chart together
 * with the names it was computed for. Copy and both saves work from what is shown, so an edit
 * still waiting for its pass does not reach them. Cancelling must come before m_running is touched
 * or destroyed, because the body writes it from another thread.
 */
#include "stats/ui/IoGraphWindow.h"

#include "filter/DisplayFilter.h"
#include "framework/AtomicFile.h"
#include "framework/MessageBox.h"
#include "stats/ui/IoGraphChart.h"
#include "stats/ui/StatsHost.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Runs parallel to kIntervals: the box's index is used directly as an index there, so both lists
// must change together.
const char* const kIntervalNames[] = {"1 ms", "10 ms", "100 ms", "1 s", "10 s", "1 min"};
const QColor kColors[kIoGraphLines] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                                       QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd)};

// Writes `bytes` through a new file that replaces `path` only once all of it is on the disk.
bool WriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    CAtomicFile file(path.toLocal8Bit().toStdString());
    // A short write counts as a failure. commit comes last because it is the step that replaces
    // the old file, so an earlier failure leaves that file alone.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
}

CIoGraphWindow::CIoGraphWindow(IStatsHost* host, QWidget* parent) : QWidget(parent, Qt::Window), m_host(host)
{
    // Closing only hides the window, so its pass, expressions and zoom are still there when it is
    // shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    m_runner = new CStatsRunner(host, this);

    auto* controls = new QHBoxLayout;
    m_interval = new QComboBox(this);
    for (const char* name : kIntervalNames)
        m_interval->addItem(QString::fromUtf8(name));
    // Set before the signal is connected below; otherwise this default would count as the user's
    // choice and switch off the automatic interval.
    m_interval->setCurrentIndex(kDefaultInterval);
    m_unit = new QComboBox(this);
    // The order must match the values of IoGraphUnit, since the index is cast to it for the chart
    // and for the CSV.
    m_unit->addItems({QStringLiteral("Frames"), QStringLiteral("Bytes"), QStringLiteral("Bits/s")});
    m_log = new QCheckBox(QStringLiteral("Logarithmic"), this);
    auto* reset = new QPushButton(QStringLiteral("Reset Zoom"), this);
    reset->setToolTip(QStringLiteral("Show the whole capture again (drag across the plot to zoom)"));
    auto* savePng = new QPushButton(QStringLiteral("Save PNG\u2026"), this);
    auto* saveCsv = new QPushButton(QStringLiteral("Save CSV\u2026"), this);
    auto* intervalLabel = new QLabel(QStringLiteral("&Interval:"), this);
    intervalLabel->setBuddy(m_interval);
    auto* unitLabel = new QLabel(QStringLiteral("&Y:"), this);
    unitLabel->setBuddy(m_unit);
    controls->addWidget(intervalLabel);
    controls->addWidget(m_interval);
    controls->addSpacing(12);
    controls->addWidget(unitLabel);
    controls->addWidget(m_unit);
    controls->addSpacing(12);
    controls->addWidget(m_log);
    controls->addStretch(1);
    controls->addWidget(reset);
    controls->addWidget(savePng);
    controls->addWidget(saveCsv);
    layout->addLayout(controls);

    // Made before the line controls, because ShowColor in the loop already calls the chart; it
    // joins the layout only after them, so it appears below.
    m_chart = new CIoGraphChart(this);
    m_chart->setMinimumHeight(240);
    auto* lines = new QGridLayout;
    lines->setColumnStretch(2, 1);
    lines->setVerticalSpacing(2);
    for (int line = 0; line < kIoGraphLines; ++line) {
        CLine& l = m_lines[static_cast<std::size_t>(line)];
        l.on = new QCheckBox(QStringLiteral("Line %1").arg(line + 1), this);
        // Only the first line starts on. The toggled signal is connected further down, so this
        // starts no pass during construction.
        l.on->setChecked(line == 0);
        l.color = new QToolButton(this);
        l.color->setToolTip(QStringLiteral("Choose the line's colour"));
        l.value = kColors[line];
        l.expression = new QLineEdit(this);
        l.expression->setPlaceholderText(
            line == 0 ? QStringLiteral("All frames in scope")
                      : QStringLiteral("Display filter, e.g. tcp.port == 80 (empty: all frames)"));
        l.expression->setClearButtonEnabled(true);
        lines->addWidget(l.on, line, 0);
        lines->addWidget(l.color, line, 1);
        lines->addWidget(l.expression, line, 2);
        ShowColor(line);
        connect(l.on, &QCheckBox::toggled, this, [this] { Refresh(); });
        // editingFinished also comes when the field merely loses focus, so the modified flag
        // decides whether there is anything to compute.
        connect(l.expression, &QLineEdit::editingFinished, this, [this, line] {
            // A new expression counts for a line that is on; typing one turns the line on.
            CLine& edited = m_lines[static_cast<std::size_t>(line)];
            if (edited.expression->isModified()) {
                // Cleared first, so that the next loss of focus does not start the same pass
                // again. Either branch then leads to one Refresh: directly, or through the box's
                // toggled signal.
                edited.expression->setModified(false);
                if (edited.on->isChecked())
                    Refresh();
                else
                    edited.on->setChecked(true);
            }
        });
        connect(l.color, &QToolButton::clicked, this, [this, line] {
            CLine& chosen = m_lines[static_cast<std::size_t>(line)];
            const QColor color = QColorDialog::getColor(chosen.value, this, QStringLiteral("Line %1").arg(line + 1));
            // A cancelled dialog returns an invalid colour, which keeps the old one. A new colour
            // needs no pass, only a redrawn swatch and series.
            if (color.isValid()) {
                chosen.value = color;
                ShowColor(line);
            }
        });
    }
    layout->addLayout(lines);

    layout->addWidget(m_chart, 1);
    layout->addLayout(m_runner->GetBar());

    connect(m_interval, &QComboBox::currentIndexChanged, this, [this] {
        m_intervalChosen = true;
        Refresh();
    });
    // Unit and scale only change how the counts are drawn, so they go straight to the chart
    // without a new pass.
    connect(m_unit, &QComboBox::currentIndexChanged, this,
            [this](int unit) { m_chart->SetUnit(static_cast<IoGraphUnit>(unit)); });
    connect(m_log, &QCheckBox::toggled, m_chart, &CIoGraphChart::SetLogarithmic);
    connect(reset, &QPushButton::clicked, m_chart, &CIoGraphChart::ResetZoom);
    connect(savePng, &QPushButton::clicked, this, [this] { OnSave(true); });
    connect(saveCsv, &QPushButton::clicked, this, [this] { OnSave(false); });
    connect(m_chart, &CIoGraphChart::frameClicked, this, [this](int position) { m_host->SelectRecord(position); });
    connect(m_runner, &CStatsRunner::refreshRequested, this, [this] { Refresh(); });
    connect(m_runner, &CStatsRunner::copyRequested, this,
            [this] { QApplication::clipboard()->setText(QString::fromStdString(CopyText())); });
    // ShowPass uses m_pass unchecked, so this signal must follow only a body that returned true
    // and so has set m_running.
    connect(m_runner, &CStatsRunner::finished, this, [this] {
        m_pass = std::move(m_running);
        ShowPass();
    });
    resize(960, 680);
    m_runner->UpdateTitle(QStringLiteral("I/O Graph"));
}

CIoGraphWindow::~CIoGraphWindow()
{
    // The pass writes m_running: it ends before the members go.
    CancelPass();
}

QString CIoGraphWindow::LineName(int line) const
{
    const QString text = m_lines[static_cast<std::size_t>(line)].expression->text().trimmed();
    return text.isEmpty() ? QStringLiteral("all frames") : text;
}

void CIoGraphWindow::ShowColor(int line)
{
    const CLine& l = m_lines[static_cast<std::size_t>(line)];
    QPixmap swatch(14, 14);
    swatch.fill(l.value);
    l.color->setIcon(QIcon(swatch));
    // Takes the name from the shown pass, not from the edit field, so choosing a colour during an
    // edit does not relabel old data.
    m_chart->SetLine(line, m_names[static_cast<std::size_t>(line)], l.value);
}

void CIoGraphWindow::Refresh()
{
    // The old body must have ended before the reset, since it assigns m_running on the runner's
    // thread.
    CancelPass();
    m_running.reset();
    CIoGraphOptions options;
    // currentIndex is -1 when nothing is selected; the clamp turns that into the first interval.
    options.intervalUs = kIntervals[std::clamp(m_interval->currentIndex(), 0, int(std::size(kIntervals)) - 1)];
    QStringList invalid;
    std::array<QString, kIoGraphLines> names;
    for (int line = 0; line < kIoGraphLines; ++line) {
        CLine& l = m_lines[static_cast<std::size_t>(line)];
        auto filter = std::make_shared<CDisplayFilter>();
        const std::string text = l.expression->text().trimmed().toStdString();
        CFilterError error;
        // Empty text skips Compile and is valid: the untouched filter stands for all frames. Lines
        // that are off are checked too, so a bad expression is marked before its line is turned
        // on.
        const bool valid = text.empty() || filter->Compile(text, &error);
        l.expression->setStyleSheet(valid ? QString() : QStringLiteral("QLineEdit { background: #ffd8d8; }"));
        l.expression->setToolTip(valid ? QString() : QString::fromStdString(error.message));
        if (!valid)
            invalid << QString::number(line + 1);
        names[static_cast<std::size_t>(line)] = LineName(line);
        if (l.on->isChecked() && valid)
            options.lines[static_cast<std::size_t>(line)] = std::move(filter);
    }
    m_invalid = invalid.isEmpty()
        ? QString()
        : QStringLiteral("Line %1: not a valid display filter").arg(invalid.join(QStringLiteral(", ")));
    // Shared by both lambdas, so that the interval prepare picks is the one the body then reads.
    auto chosen = std::make_shared<CIoGraphOptions>(std::move(options));
    // The interval the records' span suits, unless the user picked one; the box shows it.
    const auto prepare = [this, chosen](const IFrameSource& source, int count, const std::string&) {
        // Without records there is no first or last time to read, so the box's interval stands.
        if (m_intervalChosen || count <= 0)
            return 0;
        // Nanoseconds to microseconds, the unit of kIntervals. Records out of time order can make
        // this negative, which IntervalFor treats as zero.
        const std::int64_t span = (source.GetTime(count - 1).Nanoseconds() - source.GetTime(0).Nanoseconds()) / 1000;
        const int index = IntervalFor(span);
        // Unblocked, the change would run the box's handler, which marks the interval as the
        // user's and starts another Refresh from inside this one.
        const QSignalBlocker blocker(m_interval);
        m_interval->setCurrentIndex(index);
        chosen->intervalUs = kIntervals[index];
        return 0;
    };
    // The scope goes into the body's own copy of the options. A stopped Update returns false and
    // leaves m_running null from the reset above.
    m_runner->Start([this, chosen](const IFrameSource& source, int count, std::shared_ptr<const CDisplayFilter> scope,
                                   const std::atomic<bool>& stop, std::atomic<int>& done) {
        CIoGraphOptions scoped = *chosen;
        scoped.scope = std::move(scope);
        auto pass = std::make_shared<CIoGraphPass>(std::move(scoped));
        if (!pass->Update(source, count, &stop, &done))
            return false;
        m_running = std::move(pass);
        return true;
    }, prepare);
    // The names go with the pass they were computed for.
    m_pendingNames = names;
}

int CIoGraphWindow::IntervalFor(std::int64_t spanUs)
{
    const int last = static_cast<int>(std::size(kIntervals)) - 1;
    // The + 1 counts the interval begun at the end: 99,999 us gives 99 + 1 = 100 and stays at 1
    // ms, while 100,000 us gives 101 and moves to 10 ms. A span of 2 s gives 2001, 201, then 21,
    // so 100 ms is taken.
    for (int i = 0; i < last; ++i)
        if (std::max<std::int64_t>(spanUs, 0) / kIntervals[i] + 1 <= kAutoIntervals)
            return i;
    // The longest interval is taken untested, so a very long capture may still exceed
    // kAutoIntervals.
    return last;
}

void CIoGraphWindow::ShowPass()
{
    // Must come before the ShowColor loop, which passes m_names on to the chart.
    m_names = m_pendingNames;
    m_runner->UpdateTitle(QStringLiteral("I/O Graph"));
    for (int line = 0; line < kIoGraphLines; ++line)
        ShowColor(line);
    m_chart->SetPass(m_pass);
    QString state =
        QStringLiteral("%1 frames, %2 %3")
            .arg(m_pass->GetFrameCount())
            .arg(m_pass->GetIntervalCount())
            .arg(m_pass->GetIntervalCount() == 1 ? QStringLiteral("interval") : QStringLiteral("intervals"));
    // Replaces the counts, which would describe only part of the capture; the note on invalid
    // lines is appended in either case.
    if (m_pass->IsOverflow())
        state = QStringLiteral("Only the first %1 intervals are shown: choose a longer interval")
                    .arg(CIoGraphPass::kMaxIntervals);
    if (!m_invalid.isEmpty())
        state += QStringLiteral(" \u00b7 ") + m_invalid;
    m_runner->SetState(state);
}

std::string CIoGraphWindow::CopyText() const
{
    if (!m_pass)
        return {};
    std::array<std::string, kIoGraphLines> names;
    for (std::size_t line = 0; line < names.size(); ++line)
        names[line] = m_names[line].toStdString();
    // The unit is read from the box now, so the CSV follows a change of unit made after the pass.
    return IoGraphCsv(*m_pass, static_cast<IoGraphUnit>(m_unit->currentIndex()), names);
}

bool CIoGraphWindow::SavePng(const QString& path, QString* error) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The picture is encoded in memory first, so a failure here never touches the file.
    if (!buffer.open(QIODevice::WriteOnly) || !m_chart->grab().save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("The picture could not be made");
        return false;
    }
    return WriteFile(path, bytes, error);
}

bool CIoGraphWindow::SaveCsv(const QString& path, QString* error) const
{
    const std::string text = CopyText();
    return WriteFile(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())), error);
}

void CIoGraphWindow::OnSave(bool png)
{
    if (!m_pass)
        return;
    const CString name = png ? GetMessageSink()->PromptFileName(false, "PNG image (*.png)", "png", "io-graph.png")
                             : GetMessageSink()->PromptFileName(false, "CSV (*.csv)", "csv", "io-graph.csv");
    // An empty name means that no file was chosen, so nothing is written or reported.
    if (name.IsEmpty())
        return;
    const QString path = QString::fromLocal8Bit(name.GetString());
    QString error;
    if (!(png ? SavePng(path, &error) : SaveCsv(path, &error))) {
        CString text;
        // Both arguments are local 8-bit strings, as %s needs here; the name was converted to a
        // QString only for Qt's side.
        text.Format("Cannot save %s:\n%s", name.GetString(), error.toLocal8Bit().constData());
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
}
