/*
 * Keeps the search's mode and text in its widgets alone and compiles them when GetQuery is called,
 * so nothing is checked during typing. Enter and Find Next emit the same forward request. The bar
 * connects nothing to Close itself; its owner reaches the button through GetCloseButton.
 */
#include "filter/ui/FindPacketBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CFindPacketBar::CFindPacketBar(QWidget* parent)
    : QWidget(parent), m_pMode(new QComboBox(this)), m_pEdit(new QLineEdit(this)),
      m_pNext(new QPushButton(QStringLiteral("Find Next"), this)),
      m_pPrevious(new QPushButton(QStringLiteral("Find Previous"), this)),
      m_pClose(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("findPacketBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("Find:"), this);
    label->setBuddy(m_pEdit);
    // In the order of FindMode.
    m_pMode->addItems({QStringLiteral("Display filter"), QStringLiteral("Hex bytes"), QStringLiteral("Text")});
    m_pEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(label);
    layout->addWidget(m_pMode);
    layout->addWidget(m_pEdit, 1);
    layout->addWidget(m_pNext);
    layout->addWidget(m_pPrevious);
    layout->addWidget(m_pClose);

    connect(m_pEdit, &QLineEdit::returnPressed, this, [this] { emit findRequested(true); });
    connect(m_pNext, &QPushButton::clicked, this, [this] { emit findRequested(true); });
    connect(m_pPrevious, &QPushButton::clicked, this, [this] { emit findRequested(false); });
}

FindMode CFindPacketBar::GetMode() const
{
    // The item's index is cast straight to the enum, so reordering the items or FindMode alone
    // would silently change what is searched for.
    return static_cast<FindMode>(m_pMode->currentIndex());
}

void CFindPacketBar::SetMode(FindMode mode)
{
    m_pMode->setCurrentIndex(static_cast<int>(mode));
}

QString CFindPacketBar::GetText() const
{
    return m_pEdit->text();
}

void CFindPacketBar::SetText(const QString& text)
{
    m_pEdit->setText(text);
}

bool CFindPacketBar::GetQuery(CDisplayFilter& filter, CFilterError& error) const
{
    // The view passed below points into this array, so it needs a name to stay alive through the
    // compilation. Its size counts UTF-8 bytes, not characters.
    const QByteArray text = m_pEdit->text().toUtf8();
    return CompileFindQuery(GetMode(), std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                            filter, error);
}

void CFindPacketBar::Open()
{
    // This shows the bar only; a hidden band around it must be shown by the caller, as
    // CFilterCommands::OnFindPacket does.
    show();
    m_pEdit->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces it and Enter searches for it again.
    m_pEdit->selectAll();
}
