#include "streams/ui/ExpertInfoDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
enum Column { kSeverity, kSummary, kCount };
// Where a frame's position is kept in its item.
constexpr int kPositionRole = Qt::UserRole;
constexpr int kGroupRole = Qt::UserRole + 1;
}

CExpertInfoDlg::CExpertInfoDlg(const CStreamAnalysis& analysis, std::function<int(int position)> frameNumber,
                               std::function<void(int position)> selectFrame, QWidget* parent)
    : QDialog(parent), m_analysis(analysis), m_frameNumber(std::move(frameNumber)),
      m_selectFrame(std::move(selectFrame)), m_pTree(new QTreeWidget(this))
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Expert Information"));
    resize(620, 380);
    m_pTree->setColumnCount(3);
    m_pTree->setHeaderLabels({QStringLiteral("Severity"), QStringLiteral("Summary"), QStringLiteral("Count")});
    m_pTree->setRootIsDecorated(true);
    m_pTree->setUniformRowHeights(true);
    m_pTree->header()->setStretchLastSection(false);
    m_pTree->header()->setSectionResizeMode(kSummary, QHeaderView::Stretch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(refresh);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(refresh, &QPushButton::clicked, this, &CExpertInfoDlg::Refresh);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_pTree, &QTreeWidget::itemExpanded, this, &CExpertInfoDlg::FillGroup);
    connect(m_pTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QVariant position = item->data(0, kPositionRole);
        if (position.isValid() && m_selectFrame)
            m_selectFrame(position.toInt());
    });
    Refresh();
}

void CExpertInfoDlg::Refresh()
{
    const auto kinds = GetExpertKinds();
    m_groups.assign(kinds.size(), {});
    for (int position = 0; position < m_analysis.GetFrameCount(); ++position) {
        const CTcpFrameAnalysis* a = m_analysis.GetTcpAnalysis(position);
        if (!a || !a->flags)
            continue;
        for (std::size_t k = 0; k < kinds.size(); ++k)
            if (a->Has(kinds[k].flag))
                m_groups[k].push_back(position);
    }
    m_pTree->clear();
    // Warnings first, then notes; within each, the table's order.
    for (const ExpertSeverity severity : {ExpertSeverity::Warning, ExpertSeverity::Note}) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if (kinds[k].severity != severity || m_groups[k].empty())
                continue;
            auto* group = new QTreeWidgetItem(m_pTree);
            group->setText(kSeverity, QString::fromLatin1(SeverityText(severity)));
            group->setText(kSummary, QString::fromLatin1(kinds[k].text));
            group->setText(kCount, QString::number(m_groups[k].size()));
            group->setTextAlignment(kCount, Qt::AlignRight | Qt::AlignVCenter);
            group->setData(0, kGroupRole, static_cast<int>(k));
            if (severity == ExpertSeverity::Warning)
                group->setForeground(kSeverity, QColor(160, 0, 0));
            // Its frames are listed when it is opened: a capture may flag very many.
            group->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
    }
    m_pTree->resizeColumnToContents(kSeverity);
}

void CExpertInfoDlg::FillGroup(QTreeWidgetItem* item)
{
    const QVariant group = item->data(0, kGroupRole);
    if (!group.isValid() || item->childCount() > 0)
        return;
    const auto& frames = m_groups[static_cast<std::size_t>(group.toInt())];
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(frames.size()));
    for (const int position : frames) {
        auto* child = new QTreeWidgetItem;
        const auto stream = m_analysis.GetStream(position);
        child->setText(kSummary, QStringLiteral("Frame %1, TCP stream %2")
                                     .arg(m_frameNumber ? m_frameNumber(position) : position + 1)
                                     .arg(stream ? stream->index : -1));
        child->setData(0, kPositionRole, position);
        children.push_back(child);
    }
    item->addChildren(children);
}
