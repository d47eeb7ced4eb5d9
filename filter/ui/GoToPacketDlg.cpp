#include "filter/ui/GoToPacketDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>

CGoToPacketDlg::CGoToPacketDlg(QWidget* parent) : QDialog(parent), m_pEdit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Go to Packet"));
    auto* layout = new QFormLayout(this);
    m_pEdit->setValidator(new QIntValidator(1, 0x7FFFFFFF, m_pEdit));
    layout->addRow(QStringLiteral("Packet number:"), m_pEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CGoToPacketDlg::GetNumber() const
{
    bool ok = false;
    const int number = m_pEdit->text().toInt(&ok);
    return ok && number > 0 ? number : 0;
}
