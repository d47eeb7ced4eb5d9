/*
 * Asks for a number and lets OK close the dialog only when GetNumber can read it. GetProblem puts
 * a failure into words, and accept shows them and selects the text for retyping. The caller reads
 * GetNumber once exec has returned Accepted.
 */
#include "filter/ui/GoToPacketDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <limits>

namespace {
// The same limit at which toInt gives up, 2147483647, so the range in the messages is the one
// enforced.
constexpr int kLastNumber = std::numeric_limits<int>::max();
}

CGoToPacketDlg::CGoToPacketDlg(QWidget* parent)
    : QDialog(parent), m_pEdit(new QLineEdit(this)), m_pProblem(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Go to Packet"));
    auto* layout = new QFormLayout(this);
    // Digits of any length: a number too large is answered in words, not refused keystroke by keystroke.
    m_pEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pEdit));
    layout->addRow(QStringLiteral("Packet number:"), m_pEdit);
    m_pProblem->setWordWrap(true);
    m_pProblem->hide();
    layout->addRow(m_pProblem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addRow(buttons);
    // accept is virtual, so this connection reaches the override below and its check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pEdit, &QLineEdit::textEdited, m_pProblem, &QLabel::hide);
}

int CGoToPacketDlg::GetNumber() const
{
    bool ok = false;
    const int number = m_pEdit->text().trimmed().toInt(&ok);
    // On overflow toInt clears ok, so 2147483648 gives 0 just as empty text does.
    return ok && number > 0 ? number : 0;
}

QString CGoToPacketDlg::GetProblem() const
{
    const QString text = m_pEdit->text().trimmed();
    if (GetNumber() > 0)
        return {};
    const QString range = QStringLiteral("packet numbers go from 1 to %1.").arg(kLastNumber);
    if (text.isEmpty())
        return QStringLiteral("Type a packet number: ") + range;
    for (const QChar c : text)
        if (!c.isDigit())
            return QStringLiteral("%1 is not a packet number: %2").arg(text, range);
    // Only digits get this far, so the number is either 0 or too large.
    return QStringLiteral("%1 is out of range: %2").arg(text, range);
}

void CGoToPacketDlg::accept()
{
    const QString problem = GetProblem();
    if (problem.isEmpty()) {
        QDialog::accept();
        return;
    }
    m_pProblem->setText(problem);
    m_pProblem->show();
    m_pEdit->setFocus();
    m_pEdit->selectAll();
}
