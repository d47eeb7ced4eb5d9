/*
 * Compiles the expression on each text change and keeps the outcome in m_state and m_strError,
 * which drive the box's colour, the Apply button and errorChanged. Enter and Apply both reach
 * OnApply, which relies on that state instead of compiling again and leaves the filtering to
 * whoever receives applyRequested. The recent expressions exist in m_recent, in the combo's items
 * and in the profile, and AddRecent updates all three together.
 */
#include "filter/ui/DisplayFilterBar.h"

#include "framework/Profile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

const QColor CDisplayFilterBar::kValidColor(175, 255, 175);
const QColor CDisplayFilterBar::kInvalidColor(255, 175, 175);

namespace {
// Keys count from 1: index 0 is Recent1 and index 9 is Recent10.
CString RecentKey(int index)
{
    CString key;
    key.Format("Recent%d", index + 1);
    return key;
}
}

CDisplayFilterBar::CDisplayFilterBar(QWidget* parent)
    : QWidget(parent), m_pLabel(new QLabel(QStringLiteral("Display filter:"), this)), m_pCombo(new QComboBox(this)),
      m_pApply(new QPushButton(QStringLiteral("Apply"), this)), m_pClear(new QPushButton(QStringLiteral("Clear"), this))
{
    setObjectName(QStringLiteral("displayFilterBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    m_pCombo->setEditable(true);
    // Otherwise Enter would insert the text as an item, even an invalid one; the items are to
    // mirror m_recent.
    m_pCombo->setInsertPolicy(QComboBox::NoInsert);
    m_pCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pCombo->setMinimumContentsLength(40);
    m_pCombo->lineEdit()->setPlaceholderText(QStringLiteral("for example: ip.addr == 10.0.0.1 and tcp.port in {80 443}"));
    m_pCombo->lineEdit()->setClearButtonEnabled(false);
    // A line edit cuts text at 32767 characters without a word; a generated or pasted expression may be longer.
    m_pCombo->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    m_pLabel->setBuddy(m_pCombo);
    layout->addWidget(m_pLabel);
    layout->addWidget(m_pCombo, 1);
    layout->addWidget(m_pApply);
    layout->addWidget(m_pClear);

    connect(m_pCombo->lineEdit(), &QLineEdit::textChanged, this, &CDisplayFilterBar::OnTextChanged);
    connect(m_pCombo->lineEdit(), &QLineEdit::returnPressed, this, &CDisplayFilterBar::OnApply);
    connect(m_pApply, &QPushButton::clicked, this, &CDisplayFilterBar::OnApply);
    connect(m_pClear, &QPushButton::clicked, this, [this] {
        // The text goes first: its change signal runs OnTextChanged, so the state is already Empty
        // when clearRequested goes out.
        SetText(QString());
        emit clearRequested();
    });
    LoadRecent();
    // With no recent expressions the edit's text has not changed and no signal has come, so the
    // first colour and button state need a direct call.
    OnTextChanged(QString());
}

QString CDisplayFilterBar::GetText() const
{
    return m_pCombo->lineEdit()->text();
}

void CDisplayFilterBar::SetText(const QString& text)
{
    m_pCombo->lineEdit()->setText(text);
}

void CDisplayFilterBar::OnTextChanged(const QString& text)
{
    // Kept for comparison, so that typing on from one valid expression to another emits nothing.
    const State before = m_state;
    const QString errorBefore = m_strError;
    m_strError.clear();
    if (text.trimmed().isEmpty()) {
        m_state = State::Empty;
    } else {
        CDisplayFilter filter;
        CFilterError error;
        m_state = filter.Compile(text.toStdString(), &error) ? State::Valid : State::Invalid;
        if (m_state == State::Invalid)
            m_strError = QString::fromStdString(error.message);
    }
    QPalette pal = m_pCombo->lineEdit()->palette();
    pal.setColor(QPalette::Base, m_state == State::Valid ? kValidColor
                                 : m_state == State::Invalid ? kInvalidColor
                                                             : palette().color(QPalette::Base));
    pal.setColor(QPalette::Text, Qt::black);
    m_pCombo->lineEdit()->setPalette(pal);
    m_pApply->setEnabled(m_state != State::Invalid);
    if (before != m_state || errorBefore != m_strError)
        emit errorChanged(m_strError);
}

void CDisplayFilterBar::OnApply()
{
    // A wrong expression is never applied; its error is already on show.
    if (m_state == State::Invalid)
        return;
    const QString text = GetText().trimmed();
    // Empty text is still passed on below, but takes no place among the recent expressions.
    if (m_state == State::Valid)
        AddRecent(text);
    emit applyRequested(text);
}

void CDisplayFilterBar::LoadRecent()
{
    m_recent.clear();
    for (int i = 0; i < kMaxRecent; ++i) {
        const CString value = GetProfileString(kProfileSection, RecentKey(i).GetString());
        // AddRecent writes unused slots as empty strings, so these are gaps and not expressions.
        if (!value.IsEmpty())
            m_recent.append(QString::fromLocal8Bit(value.GetString()));
    }
    m_pCombo->clear();
    m_pCombo->addItems(m_recent);
    // Filling an empty combo selects its first item and copies it into the edit; -1 leaves the box
    // blank.
    m_pCombo->setCurrentIndex(-1);
}

void CDisplayFilterBar::AddRecent(const QString& expression)
{
    // Removing the expression first prevents duplicates: with a, b, c in the list, adding c gives
    // c, a, b.
    m_recent.removeAll(expression);
    m_recent.prepend(expression);
    while (m_recent.size() > kMaxRecent)
        m_recent.removeLast();
    // All the slots are written, the unused ones as empty, so that no old entry survives behind a
    // shorter list.
    for (int i = 0; i < kMaxRecent; ++i)
        WriteProfileString(kProfileSection, RecentKey(i).GetString(),
                           CString(i < m_recent.size() ? m_recent[i].toLocal8Bit().toStdString() : std::string()));
    // The list changes under the text being edited: keep it.
    const QString text = GetText();
    // Clearing and filling the combo changes the edit's text on the way. With signals blocked,
    // OnTextChanged does not see these passing texts, and m_state still fits because the same text
    // is put back.
    const QSignalBlocker blockCombo(m_pCombo);
    const QSignalBlocker blockEdit(m_pCombo->lineEdit());
    m_pCombo->clear();
    m_pCombo->addItems(m_recent);
    m_pCombo->setCurrentIndex(-1);
    m_pCombo->lineEdit()->setText(text);
}
