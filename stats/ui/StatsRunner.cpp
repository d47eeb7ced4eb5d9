/*
 * Carries a statistics pass from a request to a finished result, with the bar's widgets showing
 * where it stands. The box, Refresh and the one-second timer only emit refreshRequested; the
 * window answers by calling Start, which fixes the filter and the records on the window's thread
 * and then hands the work to CPassRunner. While the worker counts, a timer copies its atomic
 * counter to the progress bar. The end comes back through OnEnded, which publishes the filter text
 * and emits finished only for a complete pass.
 */
#include "stats/ui/StatsRunner.h"

#include "filter/DisplayFilter.h"
#include "stats/ui/StatsHost.h"
#include "app/PacketListSource.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

CStatsRunner::CStatsRunner(IStatsHost* host, QWidget* window) : QObject(window), m_host(host), m_window(window)
{
    m_bar = new QHBoxLayout;
    m_limit = new QCheckBox(QStringLiteral("Limit to display filter"), window);
    // Set before the signal is connected below, so building the bar requests no pass.
    m_limit->setChecked(!m_host->GetAppliedFilter().IsEmpty());
    m_progress = new QProgressBar(window);
    m_progress->setTextVisible(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), window);
    m_state = new QLabel(window);
    m_copy = new QPushButton(QStringLiteral("Copy"), window);
    m_copy->setToolTip(QStringLiteral("Copy the table as CSV"));
    m_refresh = new QPushButton(QStringLiteral("Refresh"), window);
    m_bar->addWidget(m_limit);
    m_bar->addWidget(m_progress, 1);
    m_bar->addWidget(m_cancel);
    m_bar->addWidget(m_state, 1);
    m_bar->addWidget(m_copy);
    m_bar->addWidget(m_refresh);
    m_progress->hide();
    m_cancel->hide();

    connect(m_limit, &QCheckBox::toggled, this, [this] { emit refreshRequested(false); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { emit refreshRequested(false); });
    connect(m_copy, &QPushButton::clicked, this, &CStatsRunner::copyRequested);
    m_passes = new CPassRunner(this);
    connect(m_cancel, &QPushButton::clicked, m_passes, &CPassRunner::RequestStop);
    connect(m_passes, &CPassRunner::finished, this, [this](bool complete) { OnEnded(complete); });
    m_poll = new QTimer(this);
    m_poll->setInterval(50);
    // The worker touches no widget: it only raises the counter, and this timer reads it on the
    // window's thread.
    connect(m_poll, &QTimer::timeout, this, [this] { m_progress->setValue(m_passes->GetDone()); });
    // While the records grow (a capture, a file being read in), about once a second while the window shows.
    m_live = new QTimer(this);
    m_live->setInterval(1000);
    connect(m_live, &QTimer::timeout, this, [this] {
        // A running pass is left alone: Start would cancel it, so a pass longer than a second
        // would never finish while records grow.
        if (m_window->isVisible() && m_host->IsGrowing() && !IsRunning())
            emit refreshRequested(true);
    });
    m_live->start();
}

CStatsRunner::~CStatsRunner()
{
    Cancel();
}

void CStatsRunner::UpdateTitle(const QString& name)
{
    QString title = name;
    if (!m_filterText.empty())
        title += QStringLiteral(" \u00b7 Display filter: ") + QString::fromStdString(m_filterText);
    m_window->setWindowTitle(title);
    const bool applied = !m_host->GetAppliedFilter().IsEmpty();
    // The box stays usable while checked even with no filter applied, so that it can still be
    // unchecked.
    m_limit->setEnabled(applied || m_limit->isChecked());
    m_limit->setToolTip(applied ? QString::fromStdString(m_host->GetAppliedFilter().str())
                                : QStringLiteral("No display filter is applied"));
}

void CStatsRunner::SetState(const QString& text)
{
    m_state->setText(text);
}

void CStatsRunner::Start(Pass pass, const Prepare& prepare)
{
    Cancel();
    std::shared_ptr<const CDisplayFilter> scope;
    // Kept apart from m_filterText until the pass completes, so a cancelled pass leaves the title
    // describing the results still shown.
    m_runningFilter.clear();
    const CString applied = m_host->GetAppliedFilter();
    if (m_limit->isChecked() && !applied.IsEmpty()) {
        auto filter = std::make_shared<CDisplayFilter>();
        // The applied expression compiled once already; one that no longer does limits nothing.
        if (filter->Compile(applied.str())) {
            scope = filter;
            m_runningFilter = applied.str();
        }
    }
    // The count is fixed here, so records appended later wait for the next pass; the pass's
    // closure shares ownership of the source.
    auto source = std::make_shared<CPacketListSource>(CPacketListSource::Snapshot(m_host->GetPackets()));
    const int count = source->GetFrameCount();
    const int start = prepare ? prepare(*source, count, m_runningFilter) : 0;
    // Only the records still to read count: going on from 200,000 of 250,000 leaves 50,000, so no
    // bar appears.
    const bool showProgress = count - start > kProgressFrom;
    // The range is at least one wide, since Qt shows a 0 to 0 range as a busy indicator.
    m_progress->setRange(start, std::max(start + 1, count));
    m_progress->setValue(start);
    m_progress->setVisible(showProgress);
    m_cancel->setVisible(showProgress);
    m_state->setVisible(!showProgress);
    m_state->setText(QStringLiteral("Computing\u2026"));
    m_passes->Start([pass = std::move(pass), source, count, scope](const std::atomic<bool>& stop,
                                                                   std::atomic<int>& done) {
        return pass(*source, count, scope, stop, done);
    }, start);
    m_poll->start();
}

void CStatsRunner::ShowIdle(const QString& state)
{
    m_poll->stop();
    m_progress->hide();
    m_cancel->hide();
    m_state->show();
    m_state->setText(state);
}

void CStatsRunner::Cancel()
{
    // With nothing running the state text stays, such as the frame count of the last pass.
    if (!m_passes->IsRunning())
        return;
    m_passes->Stop();
    ShowIdle(QStringLiteral("Cancelled"));
}

void CStatsRunner::OnEnded(bool complete)
{
    // For a complete pass this text is brief: the window sets its own state when finished arrives.
    ShowIdle(QStringLiteral("Cancelled"));
    if (!complete)
        return;
    // Must come before the signal, because the window builds its title from this text while
    // handling it.
    m_filterText = m_runningFilter;
    emit finished();
}
