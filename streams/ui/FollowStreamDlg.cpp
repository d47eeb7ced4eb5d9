#include "streams/ui/FollowStreamDlg.h"

#include "decode/TextBuilder.h"
#include "framework/AtomicFile.h"
#include "framework/MessageBox.h"
#include "streams/ui/FollowTextView.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Bytes read from the frames at a time when saving.
constexpr std::uint64_t kBlock = 64 * 1024;

QString Protocol(CStreamId id)
{
    return id.protocol == StreamProtocol::Tcp ? QStringLiteral("TCP") : QStringLiteral("UDP");
}
}

CFollowStreamDlg::CFollowStreamDlg(const CStreamAnalysis& analysis, const IFrameSource& source, CStreamId id,
                                   std::function<void(const QString&)> applyFilter, QWidget* parent)
    : QDialog(parent), m_analysis(analysis), m_source(source), m_applyFilter(std::move(applyFilter)),
      m_pView(new CFollowTextView(this)), m_pSides(new QComboBox(this)), m_pFormat(new QComboBox(this)),
      m_pFindEdit(new QLineEdit(this)), m_pFind(new QPushButton(QStringLiteral("&Find"), this)),
      m_pFilter(new QPushButton(QStringLiteral("Filter this stream"), this)),
      m_pSave(new QPushButton(QStringLiteral("Save as..."), this)),
      m_pPrevious(new QPushButton(QStringLiteral("Previous stream"), this)),
      m_pNext(new QPushButton(QStringLiteral("Next stream"), this)), m_pFindStatus(new QLabel(this))
{
    // A window of its own beside the main window, gone when closed.
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(760, 560);

    for (const char* form : {"ASCII", "Hex Dump", "C Arrays", "Raw"})
        m_pFormat->addItem(QString::fromLatin1(form));
    m_pSides->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pView, 1);
    auto* choices = new QHBoxLayout;
    choices->addWidget(m_pSides, 1);
    choices->addWidget(new QLabel(QStringLiteral("Show as:"), this));
    choices->addWidget(m_pFormat);
    layout->addLayout(choices);
    auto* find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("Find:"), this));
    find->addWidget(m_pFindEdit, 1);
    find->addWidget(m_pFind);
    find->addWidget(m_pFindStatus);
    layout->addLayout(find);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pFilter);
    buttons->addWidget(m_pSave);
    buttons->addStretch(1);
    buttons->addWidget(m_pPrevious);
    buttons->addWidget(m_pNext);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_pSides, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });
    connect(m_pFormat, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });
    connect(m_pFind, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(m_pFindEdit, &QLineEdit::returnPressed, this, [this] { OnFind(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_pFilter, &QPushButton::clicked, this, [this] { OnFilter(); });
    connect(m_pPrevious, &QPushButton::clicked, this, [this] {
        ShowStream({GetStreamId().protocol, GetStreamId().index - 1});
    });
    connect(m_pNext, &QPushButton::clicked, this, [this] {
        ShowStream({GetStreamId().protocol, GetStreamId().index + 1});
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    ShowStream(id);
}

CFollowStreamDlg::~CFollowStreamDlg() = default;

QString CFollowStreamDlg::EndpointText(int direction) const
{
    const CStreamInfo* info = m_analysis.GetStreamInfo(GetStreamId());
    if (!info)
        return {};
    const CEndpoint& end = direction == kAtoB ? info->a : info->b;
    CTextBuilder text;
    if (info->addressLength == 16)
        text.Add("[").Ipv6(end.address.data()).Add("]");
    else
        text.DottedQuad(end.address.data());
    text.Add(":").Decimal(end.port);
    return QString::fromLatin1(text.Take().GetString());
}

void CFollowStreamDlg::ShowStream(CStreamId id)
{
    if (id.index < 0 || id.index >= m_analysis.GetStreamCount(id.protocol))
        return;
    m_pText.reset();
    m_pView->SetText(nullptr);
    m_stream = CFollowStream(m_analysis, id, m_source);
    setWindowTitle(QStringLiteral("Follow %1 Stream (%2)").arg(Protocol(id), GetFilterExpression()));
    const auto bytes = [this](int direction) { return m_stream.GetByteCount(direction); };
    const QSignalBlocker blocker(m_pSides);
    const int chosen = std::max(m_pSides->currentIndex(), 0);
    m_pSides->clear();
    m_pSides->addItem(QStringLiteral("Entire conversation (%1 bytes)").arg(bytes(kAtoB) + bytes(kBtoA)));
    m_pSides->addItem(QStringLiteral("%1 → %2 (%3 bytes)").arg(EndpointText(kAtoB), EndpointText(kBtoA)).arg(bytes(kAtoB)));
    m_pSides->addItem(QStringLiteral("%1 → %2 (%3 bytes)").arg(EndpointText(kBtoA), EndpointText(kAtoB)).arg(bytes(kBtoA)));
    m_pSides->setCurrentIndex(chosen);
    m_pPrevious->setEnabled(id.index > 0);
    m_pNext->setEnabled(id.index + 1 < m_analysis.GetStreamCount(id.protocol));
    Rebuild();
}

void CFollowStreamDlg::Rebuild()
{
    const auto sides = static_cast<FollowSides>(std::max(m_pSides->currentIndex(), 0));
    const auto format = static_cast<FollowFormat>(std::max(m_pFormat->currentIndex(), 0));
    // The view lets go of the old text before it goes.
    m_pView->SetText(nullptr);
    m_pText = std::make_unique<CFollowText>(m_stream, format, sides);
    m_pView->SetText(m_pText.get());
    m_pFindStatus->clear();
}

QString CFollowStreamDlg::GetFilterExpression() const
{
    const CStreamId id = GetStreamId();
    return QStringLiteral("%1.stream == %2")
        .arg(id.protocol == StreamProtocol::Tcp ? QStringLiteral("tcp") : QStringLiteral("udp"))
        .arg(id.index);
}

std::vector<BYTE> CFollowStreamDlg::GetChosenBytes() const
{
    const int sides = std::max(m_pSides->currentIndex(), 0);
    std::vector<BYTE> bytes;
    const auto& chunks = m_stream.GetChunks();
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const bool shown = sides == 0 || (sides == 1 ? chunks[i].direction == kAtoB : chunks[i].direction == kBtoA);
        if (shown && !chunks[i].gap)
            m_stream.Read(i, 0, chunks[i].length, bytes);
    }
    return bytes;
}

bool CFollowStreamDlg::SaveChosenBytes(const QString& path, QString* error) const
{
    const int sides = std::max(m_pSides->currentIndex(), 0);
    CAtomicFile file(path.toLocal8Bit().toStdString());
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A block at a time: a stream of any size is written without holding it whole.
    std::vector<BYTE> block;
    const auto& chunks = m_stream.GetChunks();
    for (std::size_t i = 0; i < chunks.size() && !file.failed(); ++i) {
        const bool shown = sides == 0 || (sides == 1 ? chunks[i].direction == kAtoB : chunks[i].direction == kBtoA);
        if (!shown || chunks[i].gap)
            continue;
        for (std::uint64_t offset = 0; offset < chunks[i].length && !file.failed(); offset += kBlock) {
            block.clear();
            m_stream.Read(i, offset, kBlock, block);
            file.write(reinterpret_cast<const char*>(block.data()), static_cast<qint64>(block.size()));
        }
    }
    if (file.failed() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void CFollowStreamDlg::OnFind()
{
    const QString needle = m_pFindEdit->text();
    if (needle.isEmpty())
        return;
    m_pFindStatus->setText(m_pView->Find(needle) ? QString() : QStringLiteral("Not found"));
}

void CFollowStreamDlg::OnSave()
{
    const CString name = GetMessageSink()->PromptFileName(false, "All Files (*)", "", "");
    if (name.IsEmpty())
        return;
    QString error;
    const QString path = QString::fromLocal8Bit(name.GetString());
    if (!SaveChosenBytes(path, &error)) {
        CString text;
        text.Format("Cannot save %s:\n%s", name.GetString(), error.toLocal8Bit().constData());
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
}

void CFollowStreamDlg::OnFilter()
{
    if (m_applyFilter)
        m_applyFilter(GetFilterExpression());
    close();
}
