#pragma once
// CAboutDlg: the About box (dialog template 100): the program's version, the maker, a link to the maker's
// web page and one that starts a mail to the maker, both always underlined, and the capture library's
// acknowledgement.
#include <QDialog>

class CLinkLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // Builds the box from its template and initialises it; DoModal shows it.
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    int DoModal() { return exec(); }

    CLinkLabel* GetWebLink() const { return m_wndWebLink; }
    CLinkLabel* GetMailLink() const { return m_wndMailLink; }

protected:
    bool OnInitDialog();

private:
    CLinkLabel* m_wndMailLink = nullptr; // control 1009
    CLinkLabel* m_wndWebLink = nullptr;  // control 1008
};

// Runs the About box modally over `parent`, as the application's About command does.
void RunAboutBox(QWidget* parent);
