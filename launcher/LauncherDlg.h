#pragma once
// CLauncherDlg: the launcher's one dialog (template 102). A picture on the left; on the right one button
// that starts the analyser's installer, one that starts the capture library's installer, and links to the
// maker's web page and mail address. The installers are taken from the folder of the launcher's program
// file, whatever the working directory. The window menu of the platform is the dialog's context menu here:
// "Close" and, behind a separator, the about entry.
#include "framework/Types.h"
#include "widgets/ImageButton.h"
#include "widgets/LinkLabel.h"

#include <QDialog>
#include <QIcon>

class CPictureStatic;
class QGroupBox;
class QMenu;

class CLauncherDlg : public QDialog {
    Q_OBJECT

public:
    explicit CLauncherDlg(QWidget* parent = nullptr);
    ~CLauncherDlg() override;

    // Carries out a command of the window menu: the about entry shows the about box modally, "Close"
    // closes the dialog, anything else does nothing.
    void OnSysCommand(UINT nID);
    void OnProductSetup();
    void OnLibrarySetup();

    // The window menu that a right click drops down.
    QMenu* GetSystemMenu() const { return m_pSysMenu; }
    CImageButton& GetProductButton() { return m_btnProduct; }
    CImageButton& GetLibraryButton() { return m_btnLibrary; }
    CLinkLabel& GetWebLink() { return m_wndWebLink; }
    CLinkLabel& GetMailLink() { return m_wndMailLink; }
    CPictureStatic* GetPicture() const { return m_pPicture; }
    QGroupBox* GetGroupBox() const { return m_pGroupBox; }
    const QIcon& GetIcon() const { return m_hIcon; }

protected:
    // Builds the controls from the template and sets them up; true lets the first tab stop take the focus.
    bool OnInitDialog();
    // Attaches the four controls in the order 1002, 1003, 1001, 1000.
    void DoDataExchange();
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Enter starts the installer of the focused button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    // Starts `installer` from the folder of the launcher's program file; a failed start is silent.
    void StartInstaller(const char* installer);

    CLinkLabel m_wndWebLink;
    CLinkLabel m_wndMailLink;
    CImageButton m_btnLibrary;
    CImageButton m_btnProduct;
    QIcon m_hIcon;
    CPictureStatic* m_pPicture = nullptr;
    QGroupBox* m_pGroupBox = nullptr;
    QMenu* m_pSysMenu = nullptr;
};
