#pragma once
// CGoToPacketDlg: Edit > "Go to Packet...": asks for a packet number.
#include <QDialog>

class QLineEdit;

class CGoToPacketDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGoToPacketDlg(QWidget* parent = nullptr);

    QLineEdit* GetEdit() const { return m_pEdit; }
    // The number typed, or 0 when it is not a number from 1.
    int GetNumber() const;

private:
    QLineEdit* m_pEdit;
};
