#pragma once
// CImageButton: a push button drawn by itself, with an icon beside its caption. It can be flat (no frame
// until the pointer is over it), shows a tooltip and a hover cursor, plays sounds on hover and click, and on
// click drops down a kit menu (the chosen command is posted to the menu's owner as WM_COMMAND), opens a link
// target, or toggles as a check button. Its own action runs before the parent's clicked() handlers.
//
// A dialog creates the button where its template puts it (caption, geometry set) and calls Attach() with the
// template's button style, as subclassing the control would.
#include "framework/String.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WindowMessage.h"
#include "widgets/KitMenu.h"

#include <QCursor>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <memory>

// Button styles of a dialog template.
enum : UINT { BS_PUSHBUTTON = 0x00, BS_DEFPUSHBUTTON = 0x01, BS_CHECKBOX = 0x02, BS_OWNERDRAW = 0x0B, BS_TYPEMASK = 0x1F };
// Button messages the button answers (as CWindowMessageEvent).
enum : UINT { BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_SETSTYLE = 0x00F4 };

class CImageButton : public QPushButton {
    Q_OBJECT

public:
    enum PressedStyle { PressedLeftRight = 0, PressedTopBottom = 1 };
    enum Result { BTN_OK = 0, BTN_INVALIDRESOURCE = 1, BTN_FAILEDMASK = 6 };
    // An idle id or icon meaning: make the idle icon grey from the normal one.
    static constexpr int AUTO_GRAY = -2;
    static constexpr int kImageInset = 3;
    static constexpr int kMaxTipWidth = 400;
    // File names and link targets fit in 260 bytes with their terminator.
    static constexpr int kMaxPath = 260;

    explicit CImageButton(QWidget* parent = nullptr);
    ~CImageButton() override;

    // Takes the button over: bit 0x02 of the style makes a check button, type BS_DEFPUSHBUTTON the default.
    void Attach(UINT style = BS_PUSHBUTTON);
    // The size at which SetIconsById loads icons: 16 in the analyser, 32 in the launcher (set at start-up).
    static void SetDefaultIconSize(int size);
    static int GetDefaultIconSize();

    int SetIconsById(UINT normalId, int idleId = 0);
    // `idle` may be null; `autoGray` makes the idle icon from the normal one instead.
    int SetIcons(const QPixmap& normal, const QPixmap& idle = QPixmap(), bool autoGray = false);
    int SetFlat(bool flat, bool repaint = true);
    int SetPressedStyle(int style, bool repaint = true);
    int SetCheck(int check, bool repaint = true);
    int GetCheck() const { return m_bCheckState ? 1 : 0; }
    void ResetColours(bool repaint = true);
    // A null text is ignored.
    void SetTooltipText(const char* text, bool activate = true);
    // Texts of 260 bytes or more are cut to 259.
    void SetLinkTarget(const char* text);
    int SetHoverCursor(UINT cursorId, bool repaint = true);
    int SetPopupMenu(UINT menuId, QObject* owner, UINT kitStyle = CKitMenu::DrawFlat, UINT toolbarId = 0,
                     int imageWidth = 16, int imageHeight = 16, COLORREF transparent = RGB(192, 192, 192),
                     bool repaint = true);
    // `window` receives `message` (wParam: the CKitMenu about to drop down, lParam: `param`) before the menu shows.
    int SetMenuCallback(QObject* window, UINT message, LPARAM param);
    // A sound file (a path) or a wave resource played on hover or on click; null clears the record. A file name
    // of 260 bytes or more is refused and leaves the record empty (result 1).
    int SetSound(const char* fileName, bool onClick, bool async = true);
    int SetSound(UINT waveResourceId, bool onClick, bool async = true);
    // The grey twin of an icon: every pixel not pure black becomes its luminance; transparency is kept.
    static QPixmap CreateGrayIcon(const QPixmap& icon);

    // Takes the style a dialog gives its push buttons: type 1 makes the button the default, type 0 not.
    void SetButtonStyle(UINT style);

    bool IsFlat() const { return m_bIsFlat; }
    bool IsHovering() const { return m_bMouseOnButton; }
    bool IsCheckBox() const { return m_bIsCheckBox; }
    bool IsMenuDisplayed() const { return m_bMenuDisplayed; }
    bool IsTooltipActive() const { return m_bTooltipActive; }
    QPoint GetPressedOffset() const { return m_ptPressedOffset; }
    const char* GetLinkTarget() const { return m_szUrl; }
    bool HasHoverCursor() const { return m_bHasHoverCursor; }
    bool HasIcon() const { return !m_iconNormal.isNull(); }
    bool HasIdleIcon() const { return !m_iconIdle.isNull(); }
    CKitMenu& GetMenu() { return m_menu; }
    // Where the last drawing put the icon and the caption.
    QRect GetLastImageRect() const { return m_rcLastImage; }
    QRect GetLastCaptionRect() const { return m_rcLastCaption; }
    // Whether the last drawing showed the idle icon.
    bool GetLastDrewIdleIcon() const { return m_bLastIdleIcon; }

    // The colours of the three looks: active (hovering or pressed), idle and focused.
    enum ColourIndex { BTNST_COLOR_BK_IN, BTNST_COLOR_FG_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_FG_OUT,
                       BTNST_COLOR_BK_FOCUS, BTNST_COLOR_FG_FOCUS, BTNST_MAX_COLORS };

protected:
    // One sound record: what to play and how.
    struct Sound {
        QString source;  // a file path or a resource path; empty when no sound is set
        bool async = true;
    };

    virtual void DrawItem(QPainter& painter, const QRect& item);
    virtual void DrawBackground(QPainter& painter, const QRect& rect);
    virtual void DrawBorder(QPainter& painter, const QRect& rect);
    virtual void DrawIconImage(QPainter& painter, const QRect& item, QRect& caption);
    virtual void DrawCaption(QPainter& painter, const QRect& item, QRect& caption, const QString& text);
    // Plays a sound record through the program's sound player; a missing or unplayable sound, or no
    // player, is silent.
    virtual void PlaySound(const Sound& sound);

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnClicked();
    void CancelHover();
    QRect PlaceImage(const QRect& item, QRect& caption, const QSize& image, bool hasCaption) const;
    int SetSoundRecord(bool onClick, const QString& source, bool async);

    bool m_bIsFlat = true;
    bool m_bMouseOnButton = false;
    bool m_bIsPressed = false;
    bool m_bIsFocused = false;
    bool m_bIsDisabled = false;
    bool m_bIsCheckBox = false;
    bool m_bCheckState = false;
    bool m_bMenuDisplayed = false;
    bool m_bTooltipActive = false;
    bool m_bHasHoverCursor = false;
    bool m_bLastIdleIcon = false;
    QPoint m_ptPressedOffset{1, 1};
    QColor m_crColors[BTNST_MAX_COLORS];
    QPixmap m_iconNormal;
    QPixmap m_iconIdle;
    char m_szUrl[kMaxPath] = {};
    CKitMenu m_menu;
    QPointer<QObject> m_menuOwner;
    QPointer<QObject> m_callbackWindow;
    UINT m_callbackMessage = 0;
    LPARAM m_callbackParam = 0;
    Sound m_soundHover;
    Sound m_soundClick;
    QRect m_rcLastImage;
    QRect m_rcLastCaption;
};
