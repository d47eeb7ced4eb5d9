#pragma once
// CGoToPacketDlg: Edit > "Go to Packet...": asks for a packet number.
#include <QDialog>

class QLabel;
class QLineEdit;

class CGoToPacketDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGoToPacketDlg(QWidget* parent = nullptr);

    QLineEdit* GetEdit() const { return m_pEdit; }
    // The number typed, or 0 when it is not a number from 1.
    int GetNumber() const;
    // What is wrong with the text typed, shown in the dialog; empty when it is a packet number.
    QString GetProblem() const;

    // Closes the dialog only on a packet number; otherwise says what is wrong and stays open.
    void accept() override;

private:
    QLineEdit* m_pEdit;
    QLabel* m_pProblem;
};
