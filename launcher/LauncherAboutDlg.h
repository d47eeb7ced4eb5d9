#pragma once
// CLauncherAboutDlg: the launcher's about box (template 100): the icon, the version line, a second line
// and the OK button.
#include <QDialog>

class QLabel;
class QPushButton;

class CLauncherAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CLauncherAboutDlg(QWidget* parent = nullptr);

    QLabel* GetIconLabel() const { return m_pIcon; }
    const QList<QLabel*>& GetTextLabels() const { return m_texts; }
    QPushButton* GetOkButton() const { return m_pOk; }

private:
    QLabel* m_pIcon = nullptr;
    QList<QLabel*> m_texts;
    QPushButton* m_pOk = nullptr;
};
