/*
 * Draws a push button by hand and runs one action for each click. Setters and mouse, focus or
 * state events change the stored flags and request a repaint. DrawItem then copies Qt's down,
 * focus and enabled states into members that the drawing helpers read, so those helpers depend on
 * DrawItem having run first. The icon is placed before the caption because it takes space from the
 * caption's rectangle. A click toggles a check button, otherwise opens the menu if one is loaded,
 * otherwise opens the link if one is set.
 */
#include "widgets/ImageButton.h"

#include "framework/ui/Resource.h"
#include "framework/ui/Shell.h"
#include "widgets/SoundPlayer.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QUrl>

#include <cstring>

namespace {
// Shared by all buttons and read when SetIconsById loads a normal icon, so a change does not
// resize icons already loaded.
int g_iconSize = 16;

// The embossed look of a disabled icon: its dark parts drawn once in the highlight colour one pixel right
// and down, then in the shadow colour in place.
void DrawDisabledIcon(QPainter& painter, const QPoint& at, const QPixmap& icon)
{
    const QImage source = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage shape(source.size(), QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(shape.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = in[x];
            // Only dark, mostly opaque pixels enter the shape. A light area, with a grey value of
            // 200 or more, stays empty and lets the background show through.
            if (qAlpha(pixel) >= 128 && qGray(pixel) < 200)
                out[x] = qRgba(0, 0, 0, 255);
        }
    }
    const auto tinted = [&](const QColor& colour) {
        QImage image = shape;
        QPainter p(&image);
        // SourceIn keeps the shape's alpha and replaces its colour, so the fill tints only the
        // marked pixels.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), colour);
        return image;
    };
    // The highlight must go first: the shadow copy then covers it where they overlap, leaving only
    // a light rim at the lower right.
    painter.drawImage(at + QPoint(1, 1), tinted(GetSysQColor(COLOR_BTNHIGHLIGHT)));
    painter.drawImage(at, tinted(GetSysQColor(COLOR_BTNSHADOW)));
}

// A dotted frame of alternate pixels, the classic keyboard-focus mark.
void DrawFocusRect(QPainter& painter, const QRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QPen pen(GetSysQColor(COLOR_BTNTEXT), 0);
    pen.setDashPattern({1, 1});
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // An outline drawn by drawRect reaches one pixel past the rectangle's width and height, so
    // both are reduced to keep the frame inside.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}
}

CImageButton::CImageButton(QWidget* parent) : QPushButton(parent)
{
    ResetColours(false);
    // Without tracking, move events arrive only while a mouse button is held, and mouseMoveEvent
    // could not detect plain hovering.
    setMouseTracking(true);
    // Connected first, so the button's own action runs before the parent's clicked() handlers.
    connect(this, &QAbstractButton::clicked, this, &CImageButton::OnClicked);
}

CImageButton::~CImageButton() = default;

void CImageButton::SetDefaultIconSize(int size)
{
    if (size > 0)
        g_iconSize = size;
}

int CImageButton::GetDefaultIconSize()
{
    return g_iconSize;
}

void CImageButton::Attach(UINT style)
{
    // This tests a single bit, not the whole type, so style 0x0B also gives a check button.
    m_bIsCheckBox = (style & BS_CHECKBOX) != 0;
    // The check state lives in m_bCheckState. Qt's own checkable mode stays off so that a click
    // does not toggle a second state.
    setCheckable(false);
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        setDefault(true);
    update();
}

void CImageButton::SetButtonStyle(UINT style)
{
    // Types other than the two tested here leave the default flag as it was.
    const UINT type = style & BS_TYPEMASK;
    if (type == BS_DEFPUSHBUTTON)
        setDefault(true);
    else if (type == BS_PUSHBUTTON)
        setDefault(false);
    update();
}

int CImageButton::SetIconsById(UINT normalId, int idleId)
{
    const QPixmap normal = LoadIconResource(normalId, g_iconSize);
    if (normal.isNull()) {
        // A failed load, here or for the idle icon below, clears both icons, so no earlier pair
        // stays on the button.
        SetIcons(QPixmap());
        return BTN_INVALIDRESOURCE;
    }
    // AUTO_GRAY is negative and has to be caught before the id is cast to UINT and used as a
    // resource number.
    if (idleId == AUTO_GRAY)
        return SetIcons(normal, QPixmap(), true);
    QPixmap idle;
    if (idleId != 0) {
        idle = LoadIconResource(static_cast<UINT>(idleId));
        if (idle.isNull()) {
            SetIcons(QPixmap());
            return BTN_INVALIDRESOURCE;
        }
    }
    return SetIcons(normal, idle);
}

int CImageButton::SetIcons(const QPixmap& normal, const QPixmap& idle, bool autoGray)
{
    // Both icons are reset first, so a null normal icon clears the button even when an idle icon
    // is given. Without an idle icon, the normal one is drawn in every state.
    m_iconNormal = QPixmap();
    m_iconIdle = QPixmap();
    if (!normal.isNull()) {
        m_iconNormal = normal;
        if (autoGray)
            m_iconIdle = CreateGrayIcon(normal);
        else if (!idle.isNull())
            m_iconIdle = idle;
    }
    update();
    return BTN_OK;
}

int CImageButton::SetFlat(bool flat, bool repaint)
{
    m_bIsFlat = flat;
    // Hover is tracked only for flat buttons: mouseMoveEvent and CancelHover both ignore the
    // others. A hover flag left set here would therefore stay on and keep the active colours.
    if (!flat)
        m_bMouseOnButton = false;
    if (repaint)
        update();
    return BTN_OK;
}

int CImageButton::SetPressedStyle(int style, bool repaint)
{
    switch (style) {
    case PressedLeftRight: m_ptPressedOffset = QPoint(1, 1); break;
    case PressedTopBottom: m_ptPressedOffset = QPoint(0, 2); break;
    // An unknown style leaves the current offset in place and skips the repaint.
    default: return BTN_FAILEDMASK;
    }
    if (repaint)
        update();
    return BTN_OK;
}

int CImageButton::SetCheck(int check, bool repaint)
{
    // On a button that is not a check button the call changes nothing, yet still returns BTN_OK.
    if (m_bIsCheckBox) {
        m_bCheckState = check != 0;
        if (repaint)
            update();
    }
    return BTN_OK;
}

void CImageButton::ResetColours(bool repaint)
{
    // ColourIndex alternates background and text entries, so even indexes get the face colour and
    // odd ones the text colour.
    for (int i = 0; i < BTNST_MAX_COLORS; ++i)
        m_crColors[i] = GetSysQColor(i % 2 == 0 ? COLOR_BTNFACE : COLOR_BTNTEXT);
    if (repaint)
        update();
}

void CImageButton::SetTooltipText(const char* text, bool activate)
{
    if (!text)
        return;
    // Tips wider than the maximum tip width wrap onto more lines.
    const QString tip = QString::fromLocal8Bit(text);
    // The table gives the tip a fixed width to wrap in. Escaping keeps characters such as < from
    // being read as markup, and the text is inserted last so that a %1 inside it is not replaced.
    if (QFontMetrics(QToolTip::font()).horizontalAdvance(tip) > kMaxTipWidth)
        setToolTip(QStringLiteral("<table width=%1><tr><td>%2</td></tr></table>").arg(kMaxTipWidth).arg(tip.toHtmlEscaped()));
    else
        setToolTip(tip);
    m_bTooltipActive = activate;
}

void CImageButton::SetLinkTarget(const char* text)
{
    // The buffer is zeroed and at most 259 bytes are copied, so the last byte remains the
    // terminator. A null text leaves an empty string, which OnClicked takes as no link.
    std::memset(m_szUrl, 0, sizeof m_szUrl);
    if (text)
        std::strncpy(m_szUrl, text, sizeof m_szUrl - 1);
}

int CImageButton::SetHoverCursor(UINT cursorId, bool repaint)
{
    // The old cursor goes first, so an id of 0 or a failed load leaves the button with the
    // inherited cursor.
    unsetCursor();
    m_bHasHoverCursor = false;
    if (cursorId == 0)
        return BTN_OK;
    QCursor cursor;
    const bool loaded = LoadCursorResource(cursorId, cursor);
    if (loaded) {
        setCursor(cursor);
        m_bHasHoverCursor = true;
    }
    if (repaint)
        update();
    return loaded ? BTN_OK : BTN_INVALIDRESOURCE;
}

int CImageButton::SetPopupMenu(UINT menuId, QObject* owner, UINT kitStyle, UINT toolbarId, int imageWidth,
                               int imageHeight, COLORREF transparent, bool repaint)
{
    // The old menu is removed before anything is loaded. A menu id of 0 therefore just takes the
    // menu away, and a failed load does not bring the old one back.
    if (m_menu.IsMenu()) {
        m_menu.DestroyMenu();
        m_menuOwner = nullptr;
        m_bMenuDisplayed = false;
    }
    if (menuId != 0) {
        // The draw mode, and the background and icon size below, are set through static calls on
        // CKitMenu, not on this button's menu object.
        CKitMenu::SetMenuDrawMode(kitStyle, kitStyle);
        if (!m_menu.LoadMenu(menuId))
            return BTN_INVALIDRESOURCE;
        if (toolbarId != 0) {
            CKitMenu::SetBitmapBackground(transparent);
            CKitMenu::SetIconSize(imageWidth, imageHeight);
            if (!m_menu.LoadToolbar(toolbarId)) {
                // A menu without its requested toolbar is not kept: IsMenu must not report a menu
                // for a setup that returned an error.
                m_menu.DestroyMenu();
                return BTN_INVALIDRESOURCE;
            }
        }
        m_menuOwner = owner;
    }
    if (repaint)
        update();
    return BTN_OK;
}

int CImageButton::SetMenuCallback(QObject* window, UINT message, LPARAM param)
{
    // The window is held in a QPointer, which turns null when the object is destroyed; OnClicked
    // then skips the callback.
    m_callbackWindow = window;
    m_callbackMessage = message;
    m_callbackParam = param;
    return BTN_OK;
}

int CImageButton::SetSoundRecord(bool onClick, const QString& source, bool async)
{
    Sound& record = onClick ? m_soundClick : m_soundHover;
    record.source = source;
    record.async = async;
    return BTN_OK;
}

int CImageButton::SetSound(const char* fileName, bool onClick, bool async)
{
    if (!fileName)
        return SetSoundRecord(onClick, QString(), async);
    // The name had a 260-byte buffer: a longer one is refused, since a cut name would be another file.
    if (std::strlen(fileName) >= static_cast<std::size_t>(kMaxPath)) {
        // The record is emptied as well, so a refused name does not leave the previous sound
        // playing. A name of 259 bytes is still accepted.
        SetSoundRecord(onClick, QString(), async);
        return BTN_INVALIDRESOURCE;
    }
    return SetSoundRecord(onClick, QString::fromLocal8Bit(fileName), async);
}

int CImageButton::SetSound(UINT waveResourceId, bool onClick, bool async)
{
    if (waveResourceId == 0)
        return SetSoundRecord(onClick, QString(), async);
    // A resource id becomes a path here, so files and resources share one record type and one way
    // of playing.
    return SetSoundRecord(onClick, ResourcePath(ResourceKind::Wave, waveResourceId), async);
}

void CImageButton::PlaySound(const Sound& sound)
{
    if (sound.source.isEmpty())
        return;
    if (CSoundPlayer* player = GetSoundPlayer())
        player->Play(sound.source);
}

QPixmap CImageButton::CreateGrayIcon(const QPixmap& icon)
{
    if (icon.isNull())
        return {};
    QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Black, whatever its alpha, would come out as black again, so it is skipped.
            if ((pixel & 0x00FFFFFF) == 0)
                continue;
            // The weights add up to 1, so the result stays within 0 to 255. Pure red gives 0.299 *
            // 255, cut to 76.
            const int grey = static_cast<int>(0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel));
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel));
        }
    }
    return QPixmap::fromImage(image);
}

void CImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawItem(painter, rect());
}

void CImageButton::DrawItem(QPainter& painter, const QRect& item)
{
    // A check button looks pressed while it is held or checked, a push button while it is held or
    // its menu is open.
    m_bIsPressed = m_bIsCheckBox ? (isDown() || m_bCheckState) : (isDown() || m_bMenuDisplayed);
    m_bIsFocused = hasFocus();
    m_bIsDisabled = !isEnabled();

    QRect work = item;
    // A raised button with the focus or the default role gets a black outer frame, and everything
    // drawn in `work` moves in by one pixel. Icon and caption are placed in the full `item`, so
    // they do not jump when the focus changes.
    if (!m_bIsFlat && (m_bIsFocused || isDefault())) {
        Draw3dRect(painter, work, Qt::black, Qt::black);
        work.adjust(1, 1, -1, -1);
    }
    DrawBackground(painter, work);

    // Edges as a window rectangle has them: right and bottom lie just outside.
    const int l = work.x(), t = work.y(), r = work.x() + work.width(), b = work.y() + work.height();
    // The raised frame is two pixels thick: light at the left and top, dark at the right and
    // bottom. Order matters at the corners, where the later dark lines cover the ends of the light
    // ones. With a 10 by 10 rectangle at 0, column 9 gets the dark shadow and column 8 the normal
    // shadow.
    if (!m_bIsPressed && !m_bIsFlat) {
        painter.fillRect(QRect(l, t, 1, b - t), GetSysQColor(COLOR_BTNHIGHLIGHT));
        painter.fillRect(QRect(l, t, r - l, 1), GetSysQColor(COLOR_BTNHIGHLIGHT));
        painter.fillRect(QRect(l + 1, t + 1, 1, b - t - 1), GetSysQColor(COLOR_3DLIGHT));
        painter.fillRect(QRect(l + 1, t + 1, r - l - 1, 1), GetSysQColor(COLOR_3DLIGHT));
        painter.fillRect(QRect(l, b - 1, r - l - 1, 1), GetSysQColor(COLOR_3DDKSHADOW));
        painter.fillRect(QRect(r - 1, t, 1, b - t), GetSysQColor(COLOR_3DDKSHADOW));
        painter.fillRect(QRect(l + 1, b - 2, r - l - 3, 1), GetSysQColor(COLOR_BTNSHADOW));
        painter.fillRect(QRect(r - 2, t + 1, 1, b - t - 2), GetSysQColor(COLOR_BTNSHADOW));
    } else if (!m_bIsPressed) {
        // A flat button at rest has no frame; the border appears with the pointer.
        if (m_bMouseOnButton)
            DrawBorder(painter, work);
    } else if (!m_bIsFlat) {
        Draw3dRect(painter, work, GetSysQColor(COLOR_BTNSHADOW), GetSysQColor(COLOR_BTNSHADOW));
    } else {
        DrawBorder(painter, work);
    }

    const QString caption = text();
    QRect captionRect = item;
    // Both rectangles are emptied first, so the getters report nothing for a part that this
    // drawing leaves out.
    m_rcLastImage = QRect();
    m_rcLastCaption = QRect();
    // This call moves the left edge of `captionRect` past the icon and therefore has to precede
    // DrawCaption.
    if (!m_iconNormal.isNull())
        DrawIconImage(painter, item, captionRect);
    if (!caption.isEmpty())
        DrawCaption(painter, item, captionRect, caption);

    if (!m_bIsFlat && m_bIsFocused)
        DrawFocusRect(painter, work.adjusted(3, 3, -3, -3));
}

void CImageButton::DrawBackground(QPainter& painter, const QRect& rect)
{
    QColor colour = m_crColors[BTNST_COLOR_BK_OUT];
    // Hovering or pressing outranks focus, and focus outranks the idle colour.
    if (m_bMouseOnButton || m_bIsPressed)
        colour = m_crColors[BTNST_COLOR_BK_IN];
    else if (m_bIsFocused)
        colour = m_crColors[BTNST_COLOR_BK_FOCUS];
    FillSolidRect(painter, rect, colour);
}

void CImageButton::DrawBorder(QPainter& painter, const QRect& rect)
{
    const QColor light = GetSysQColor(COLOR_BTNHIGHLIGHT), shadow = GetSysQColor(COLOR_BTNSHADOW);
    // Swapping the light and shadow sides makes the same frame look sunken.
    if (m_bIsPressed)
        Draw3dRect(painter, rect, shadow, light);
    else
        Draw3dRect(painter, rect, light, shadow);
}

// Finds the icon's position and reserves its space in `caption`. For an item 100 by 24 at 0 and a
// 16 pixel icon with a caption, the icon goes to (3, 4) and the caption starts at 19. Without a
// caption the icon is centred at x = 42. Only the top-left corner of the result is meaningful,
// since the size is not set to the icon's.
QRect CImageButton::PlaceImage(const QRect& item, QRect& caption, const QSize& image, bool hasCaption) const
{
    QRect placed = item;
    if (hasCaption) {
        placed.setLeft(item.left() + kImageInset);
        caption.setLeft(caption.left() + image.width() + kImageInset);
    } else {
        placed.setLeft(item.left() + (item.width() - image.width()) / 2);
    }
    placed.setTop(item.top() + (item.height() - image.height()) / 2);
    // A check button can stay pressed for long, so its icon does not shift; DrawCaption applies
    // the same rule to the text.
    if (m_bIsPressed && !m_bIsCheckBox)
        placed.translate(m_ptPressedOffset);
    return placed;
}

void CImageButton::DrawIconImage(QPainter& painter, const QRect& item, QRect& caption)
{
    // A check button shows the idle icon whenever it does not look pressed, even under the
    // pointer. A push button shows it only when neither pressed nor hovered.
    const bool idleLook = m_bIsCheckBox ? !m_bIsPressed : !(m_bIsPressed || m_bMouseOnButton);
    const bool useIdle = !m_iconIdle.isNull() && idleLook;
    const QPixmap& icon = useIdle ? m_iconIdle : m_iconNormal;
    const QRect placed = PlaceImage(item, caption, icon.size(), !text().isEmpty());
    m_bLastIdleIcon = useIdle;
    m_rcLastImage = QRect(placed.topLeft(), icon.size());
    painter.save();
    // The clip ends at the item's right and bottom edges, so an icon larger than the button is cut
    // there.
    painter.setClipRect(QRect(placed.topLeft(), QPoint(item.right(), item.bottom())));
    if (m_bIsDisabled)
        DrawDisabledIcon(painter, placed.topLeft(), icon);
    else
        painter.drawPixmap(placed.topLeft(), icon);
    painter.restore();
}

void CImageButton::DrawCaption(QPainter& painter, const QRect&, QRect& caption, const QString& text)
{
    if (m_bIsPressed && !m_bIsCheckBox)
        caption.translate(m_ptPressedOffset);
    const int flags = Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    painter.setFont(font());
    // The wrapped text is measured first and then centred as a block. A caption area from 19 with
    // width 81 and text 41 wide puts the text at 19 + 40 / 2 = 39.
    const QSize measured = painter.boundingRect(caption, flags, text).size();
    const QRect centred(caption.left() + (caption.width() - measured.width()) / 2,
                        caption.top() + (caption.height() - measured.height()) / 2, measured.width(), measured.height());
    m_rcLastCaption = centred;
    if (m_bIsDisabled) {
        // The light copy is drawn one pixel off and first, so the shadow-coloured text on top
        // stays readable.
        painter.setPen(GetSysQColor(COLOR_BTNHIGHLIGHT));
        painter.drawText(centred.translated(1, 1), flags, text);
        painter.setPen(GetSysQColor(COLOR_BTNSHADOW));
        painter.drawText(centred, flags, text);
    } else {
        const bool active = m_bMouseOnButton || m_bIsPressed;
        painter.setPen(m_crColors[active ? BTNST_COLOR_FG_IN : BTNST_COLOR_FG_OUT]);
        painter.drawText(centred, flags, text);
    }
}

void CImageButton::CancelHover()
{
    // Several events can end one hover; the flag test limits the repaint to the first of them.
    if (m_bIsFlat && m_bMouseOnButton) {
        m_bMouseOnButton = false;
        update();
    }
}

void CImageButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    // A pointer dragged in with the left button held does not start a hover. Likewise, a press
    // that began here loses the hover when dragged outside and does not regain it until the button
    // is released.
    if (((event->buttons() & Qt::LeftButton) && !m_bMouseOnButton) || !m_bIsFlat)
        return;
    if (rect().contains(event->position().toPoint())) {
        if (m_bMouseOnButton)
            return;
        // The flag is set on entry and later moves return above, so the hover sound plays once per
        // entry and not on every move.
        m_bMouseOnButton = true;
        update();
        if (!m_soundHover.source.isEmpty())
            PlaySound(m_soundHover);
    } else {
        CancelHover();
    }
}

void CImageButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is a second click.
    mousePressEvent(event);
}

void CImageButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    CancelHover();
}

void CImageButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    // If the pointer is still over the button, the next move inside it starts a new hover, with
    // its sound.
    CancelHover();
}

void CImageButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::ActivationChange:
        // The event also arrives when the window becomes active, which must not end a hover.
        if (!isActiveWindow())
            CancelHover();
        break;
    case QEvent::EnabledChange:
        if (!isEnabled()) {
            // Qt has already passed the focus on when it could; otherwise the parent takes it.
            if (hasFocus() && parentWidget())
                parentWidget()->setFocus();
            // A disabled widget receives no mouse moves, so the hover look has to be ended here.
            CancelHover();
        }
        break;
    case QEvent::PaletteChange:
        // The colours are copies held in m_crColors and would keep the old palette without this
        // reload.
        ResetColours(true);
        break;
    default:
        break;
    }
}

bool CImageButton::event(QEvent* event)
{
    // Reporting the event as handled stops the base class from showing the tip; the text itself
    // stays stored.
    if (event->type() == QEvent::ToolTip && !m_bTooltipActive)
        return true;
    if (event->type() == CWindowMessageEvent::EventType()) {
        auto* message = static_cast<CWindowMessageEvent*>(event);
        switch (message->m_message) {
        case BM_SETCHECK:
            // Values 1 and 2 both check the button, and any other value unchecks it. On a push
            // button SetCheck ignores the message.
            SetCheck(message->m_wParam == 1 || message->m_wParam == 2, true);
            message->m_result = 0;
            return true;
        case BM_GETCHECK:
            message->m_result = GetCheck();
            return true;
        case BM_SETSTYLE:
            SetButtonStyle(static_cast<UINT>(message->m_wParam));
            message->m_result = 0;
            return true;
        default:
            break;
        }
    }
    return QPushButton::event(event);
}

void CImageButton::OnClicked()
{
    // The popup below runs until it is closed, and the button can be destroyed meanwhile. This
    // pointer then becomes null, so members are not touched afterwards.
    QPointer<CImageButton> self(this);
    setFocus(Qt::MouseFocusReason);
    if (!m_soundClick.source.isEmpty())
        PlaySound(m_soundClick);

    if (m_bIsCheckBox) {
        m_bCheckState = !m_bCheckState;
        update();
    } else if (m_menu.IsMenu()) {
        const QPoint dropAt = mapToGlobal(QPoint(0, height()));
        // The flag keeps the button looking pressed while the menu is open, although the mouse
        // button is already up.
        m_bMenuDisplayed = true;
        update();
        CKitMenu* popup = m_menu.GetSubMenu(0);
        UINT command = 0;
        // The popup is the first submenu of the loaded menu. If there is none, the command stays 0
        // and the pressed look is simply undone.
        if (popup) {
            if (m_callbackWindow)
                SendMessage(m_callbackWindow, m_callbackMessage, reinterpret_cast<WPARAM>(popup), m_callbackParam);
            // TPM_RETURNCMD makes the call return the chosen command, or 0 when the menu is
            // dismissed. The command is posted only after the button's state is restored.
            command = popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD, dropAt, this);
        }
        // The menu may have closed the button's window.
        if (!self)
            return;
        m_bMenuDisplayed = false;
        update();
        if (command != 0)
            PostMessage(m_menuOwner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    } else if (m_szUrl[0] != '\0') {
        // A failed link open is silent: nobody waits for the result.
        ShellExecuteOpen(m_szUrl, SW_SHOWMAXIMIZED, this, nullptr);
    }
}
