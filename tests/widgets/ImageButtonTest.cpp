/*
 * Checks CImageButton by what it paints, what it reports and what it sends. The fixture gives each
 * test its own window, and MakeButton puts the buttons under test on it. Tests drive a button with
 * synthetic mouse events, button messages or setters, paint it with Picture, then compare pixels
 * or the values of the last paint. CTestImageButton catches sounds before they reach a player, and
 * CMessageTarget collects the messages a drop-down menu sends. A click that opens a menu returns
 * only after the menu closes, so the step that closes it must be scheduled beforehand.
 */
#include "widgets/ImageButton.h"
#include "widgets/SoundPlayer.h"

#include "FakePrograms.h"
#include "WidgetTestUtil.h"

#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>

#include <gtest/gtest.h>

namespace {

// SetUp registers a template under kMenu. The other three are passed to the button as icon, cursor
// and sound ids; the sound id comes back as the source ":/wave/9003".
constexpr UINT kMenu = 9160;
constexpr UINT kIcon = 9001;
constexpr UINT kCursor = 9002;
constexpr UINT kWave = 9003;
// Must differ from WM_COMMAND, because CMessageTarget::Commands() tells the two kinds of message
// apart by this number alone.
constexpr UINT WM_PROTOCOL_MENU_INIT = WM_USER + 100;

// A button that records the sounds it would play.
class CTestImageButton : public CImageButton {
public:
    using CImageButton::CImageButton;
    // Sources in the order they were played. Tests empty it between steps so that a comparison
    // covers just the latest action.
    QStringList m_played;

protected:
    // Replaces the base method, so no sound of this class gets as far as the player set with
    // SetSoundPlayer.
    void PlaySound(const Sound& sound) override { m_played << sound.source; }
};

// Receives window messages: records them and runs a handler for the menu callback.
class CMessageTarget : public QObject {
public:
    // Holds the values copied out of the event, which does not outlive its delivery.
    struct Message { UINT message; WPARAM wParam; LPARAM lParam; };
    std::vector<Message> m_messages;
    // Optional. The message it receives is a reference into m_messages, valid only until the next
    // one is recorded.
    std::function<void(const Message&)> m_onMessage;

    std::vector<Message> Commands() const
    {
        // Keeps the order of arrival and leaves out the menu callbacks, so a test can count chosen
        // commands separately from menus opened.
        std::vector<Message> commands;
        for (const Message& m : m_messages)
            if (m.message == WM_COMMAND)
                commands.push_back(m);
        return commands;
    }

protected:
    bool event(QEvent* event) override
    {
        // The cast below is valid only for this event type. Everything else goes to QObject, which
        // still has to handle its own events.
        if (event->type() != CWindowMessageEvent::EventType())
            return QObject::event(event);
        const auto* m = static_cast<CWindowMessageEvent*>(event);
        // Stored before the handler runs, so the handler can be given the stored copy and a test
        // finds the message even when no handler is set.
        m_messages.push_back({m->m_message, m->m_wParam, m->m_lParam});
        if (m_onMessage)
            m_onMessage(m_messages.back());
        // Reports the event as handled.
        return true;
    }
};

// Leaves a transparent border one pixel wide. A size of 16 gives a square of 14 by 14, or 196
// coloured pixels, which the pixel counts in the tests rely on.
QPixmap SolidIcon(int size, const QColor& colour)
{
    QPixmap icon(size, size);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.fillRect(QRect(1, 1, size - 2, size - 2), colour);
    return icon;
}

class ImageButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        // High enough for three buttons of 40 pixels stacked at y = 10, 60 and 110; the last one
        // ends at 150.
        m_window.resize(300, 200);
        // The outer entry is only a holder: the button drops down its submenu 0. In there &ICMP,
        // command 32776, is at position 1, which the drop-down test uses as a fixed index.
        RegisterMenuResource(kMenu, {{"FILTER", 0, MF_POPUP,
                                      {{"&ARP", 32775}, {"&ICMP", 32776}, {"&TCP", 32777}, {"&UDP", 32778},
                                       {"&Others", 32779, MF_CHECKED}}}});
    }

    // The window owns the button, so a test may delete it early or leave it to the fixture. Call
    // this before ShowAndActivate, since Qt does not show a child that is added to a visible
    // parent.
    CTestImageButton* MakeButton(const QString& caption, QRect place = QRect(10, 10, 100, 40), UINT style = BS_PUSHBUTTON)
    {
        auto* button = new CTestImageButton(&m_window);
        button->setText(caption);
        button->setGeometry(place);
        button->Attach(style);
        return button;
    }

    // Needed wherever real keyboard focus matters: hasFocus() is true only in the active window.
    // It returns void because ASSERT_TRUE can only be used in such a function.
    void ShowAndActivate()
    {
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // Runs `step` on the drop-down menu once it is open.
    void WhenMenuOpen(std::function<void(QMenu*)> step)
    {
        // Call this before the click. The timer fires inside the event loop that runs while the
        // menu is open, and `step` is captured by value because this function has returned by
        // then. If no menu appears within five seconds, `step` is not run.
        QTimer::singleShot(0, [step] {
            QMenu* open = nullptr;
            // The lambda stores the popup in `open` as it tests it, so a successful wait leaves
            // `open` set. A popup that is not a QMenu gives null and the wait goes on.
            if (QTest::qWaitFor([&] { return (open = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000))
                step(open);
        });
    }

    // Destroyed with the fixture after each test, together with the buttons still on it.
    QWidget m_window;
};

QColor Sys(SysColor c) { return GetSysQColor(c); }

TEST_F(ImageButtonTest, FramesOfEveryLook)
{
    // The palette must tell the colours apart for the pixels to mean anything.
    ASSERT_NE(Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNFACE));
    ASSERT_NE(Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNFACE));
    ASSERT_NE(Sys(COLOR_3DLIGHT), Sys(COLOR_BTNHIGHLIGHT));
    ASSERT_NE(Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNSHADOW));

    struct Pixel { int x, y; QColor colour; };
    // Each setUp changes a new button. "flat idle" changes nothing, which makes flat the look a
    // button starts with; the raised cases have to call SetFlat(false).
    const struct {
        const char* look;
        std::function<void(CImageButton*)> setUp;
        std::vector<Pixel> pixels;  // negative coordinates count from the right or bottom edge
    } cases[] = {
        {"flat idle", [](CImageButton*) {}, {{0, 0, Sys(COLOR_BTNFACE)}, {-1, -1, Sys(COLOR_BTNFACE)}}},
        {"flat hover", [](CImageButton* b) { MoveMouse(b, QPoint(5, 5)); },
         {{0, 0, Sys(COLOR_BTNHIGHLIGHT)}, {-1, 0, Sys(COLOR_BTNSHADOW)}, {-1, -1, Sys(COLOR_BTNSHADOW)}}},
        {"flat pressed", [](CImageButton* b) { b->setDown(true); },
         {{0, 0, Sys(COLOR_BTNSHADOW)}, {-1, -1, Sys(COLOR_BTNHIGHLIGHT)}}},
        {"raised", [](CImageButton* b) { b->SetFlat(false); },
         {{0, 0, Sys(COLOR_BTNHIGHLIGHT)}, {1, 1, Sys(COLOR_3DLIGHT)}, {-1, -1, Sys(COLOR_3DDKSHADOW)},
          {-2, -2, Sys(COLOR_BTNSHADOW)}, {-1, 0, Sys(COLOR_3DDKSHADOW)}, {0, -1, Sys(COLOR_3DDKSHADOW)},
          {2, 2, Sys(COLOR_BTNFACE)}}},
        {"raised hover stays raised", [](CImageButton* b) { b->SetFlat(false); MoveMouse(b, QPoint(5, 5)); },
         {{0, 0, Sys(COLOR_BTNHIGHLIGHT)}, {1, 1, Sys(COLOR_3DLIGHT)}, {-1, -1, Sys(COLOR_3DDKSHADOW)}}},
        {"raised pressed", [](CImageButton* b) { b->SetFlat(false); b->setDown(true); },
         {{0, 0, Sys(COLOR_BTNSHADOW)}, {-1, -1, Sys(COLOR_BTNSHADOW)}, {1, 1, Sys(COLOR_BTNFACE)}}},
        {"raised default", [](CImageButton* b) { b->SetFlat(false); b->SetButtonStyle(BS_DEFPUSHBUTTON); },
         {{0, 0, QColor(Qt::black)}, {-1, -1, QColor(Qt::black)}, {1, 1, Sys(COLOR_BTNHIGHLIGHT)},
          {-2, -2, Sys(COLOR_3DDKSHADOW)}}},
        {"flat default has no black frame", [](CImageButton* b) { b->SetButtonStyle(BS_DEFPUSHBUTTON); },
         {{0, 0, Sys(COLOR_BTNFACE)}}},
        {"check set", [](CImageButton* b) { b->Attach(BS_CHECKBOX); b->SetFlat(false); b->SetCheck(1); },
         {{0, 0, Sys(COLOR_BTNSHADOW)}, {1, 1, Sys(COLOR_BTNFACE)}}},
    };
    for (const auto& c : cases) {
        // Adds the name of the look to a failure message, as the pixel check below is shared by
        // the whole table.
        SCOPED_TRACE(c.look);
        CImageButton* button = MakeButton("Go");
        c.setUp(button);
        const QImage picture = Picture(button);
        for (const Pixel& p : c.pixels) {
            // In a picture of 100 by 40, (-1, -1) becomes (99, 39) and (-2, -2) becomes (98, 38),
            // the second ring of the frame.
            const int x = p.x < 0 ? picture.width() + p.x : p.x, y = p.y < 0 ? picture.height() + p.y : p.y;
            // name() gives "#rrggbb", so alpha and the internal form of the colour play no part in
            // the comparison.
            EXPECT_EQ(PixelAt(picture, x, y).name(), p.colour.name()) << "at " << x << "," << y;
        }
        // The next case puts its button in the same place; deleting this one keeps its state from
        // carrying over.
        delete button;
    }
}

TEST_F(ImageButtonTest, FocusedRaisedButtonShowsFrameAndFocusRectangle)
{
    CImageButton* button = MakeButton("Go");
    button->SetFlat(false);
    // The window has to be active before setFocus, or the assertion on hasFocus below would fail.
    ShowAndActivate();
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    const QImage picture = Picture(button);
    // Focus gives a raised button the same black outer frame as the default style does.
    EXPECT_EQ(PixelAt(picture, 0, 0), QColor(Qt::black));
    // Dotted: every other pixel of the rectangle 4 pixels in from the edge.
    const int y = 4, from = 4, to = picture.width() - 5;
    // With a width of 100 the side runs from 4 to 95, which is 92 pixels, so about 46 dots are
    // expected. The margin of 2 leaves open whether the pattern starts with a dot or a gap.
    const int dots = CountColour(picture, QRect(from, y, to - from + 1, 1), Sys(COLOR_BTNTEXT));
    EXPECT_NEAR(dots, (to - from + 1) / 2, 2);
    // One pixel further in the face colour is back, so the rectangle is a single pixel thick.
    EXPECT_EQ(PixelAt(picture, from + 1, y + 1), Sys(COLOR_BTNFACE));
}

TEST_F(ImageButtonTest, IconAndCaptionPlacement)
{
    // A 16 pixel icon in a 100 by 40 button is centred vertically at (40 - 16) / 2 = 12. With a
    // caption it sits 3 pixels from the left; alone it is centred at (100 - 16) / 2 = 42. Pressing
    // adds (1, 1), or (0, 2) in the top-bottom style, and a check button stays put.
    const struct {
        const char* look;
        QString caption;
        std::function<void(CImageButton*)> setUp;
        QPoint image;
    } cases[] = {
        {"caption", "Go", [](CImageButton*) {}, {3, 12}},
        {"no caption", "", [](CImageButton*) {}, {42, 12}},
        {"pressed", "Go", [](CImageButton* b) { b->setDown(true); }, {4, 13}},
        {"pressed top-bottom", "Go",
         [](CImageButton* b) { EXPECT_EQ(b->SetPressedStyle(CImageButton::PressedTopBottom), 0); b->setDown(true); },
         {3, 14}},
        {"check set never moves", "Go", [](CImageButton* b) { b->Attach(BS_CHECKBOX); b->SetCheck(1); b->setDown(true); },
         {3, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        CImageButton* button = MakeButton(c.caption);
        button->SetIcons(SolidIcon(16, Qt::blue));
        c.setUp(button);
        // The picture is not used. Painting is what brings the last-drawn rectangles read below up
        // to date.
        Picture(button);
        EXPECT_EQ(button->GetLastImageRect(), QRect(c.image, QSize(16, 16)));
        if (!c.caption.isEmpty()) {
            // The caption is centred in what the icon leaves free, moved like the icon.
            const QRect caption = button->GetLastCaptionRect();
            const QPoint shift = c.image - QPoint(3, 12);
            // The icon takes the columns up to 3 + 16 = 19, so the caption is centred between 19
            // and 100, at 59.5. Taking off the shift lets pressed and unpressed cases share this
            // value.
            EXPECT_NEAR(caption.center().x() - shift.x(), 19 + (100 - 19) / 2.0, 1.0);
            EXPECT_NEAR(caption.center().y() - shift.y(), 20, 1.0);
        }
        delete button;
    }
}

TEST_F(ImageButtonTest, IdleIconAndItsGreyTwin)
{
    // One pixel for each kind of input: opaque colour, black, half transparent and fully
    // transparent.
    QImage source(2, 2, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(255, 0, 0, 255));
    source.setPixel(1, 0, qRgba(0, 0, 0, 255));
    source.setPixel(0, 1, qRgba(10, 200, 30, 128));
    source.setPixel(1, 1, qRgba(0, 0, 0, 0));
    // Converted back to ARGB32 because a pixmap may hold its pixels in another format, and the
    // exact values are compared below.
    const QImage grey = CImageButton::CreateGrayIcon(QPixmap::fromImage(source)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(grey.pixel(0, 0), qRgba(76, 76, 76, 255));  // 0.299 * 255
    EXPECT_EQ(grey.pixel(1, 0), qRgba(0, 0, 0, 255));     // black stays black
    EXPECT_EQ(qAlpha(grey.pixel(0, 1)), 128);
    EXPECT_EQ(qRed(grey.pixel(0, 1)), qGreen(grey.pixel(0, 1)));
    // Only alpha is checked here, since the colour of a fully transparent pixel cannot be seen.
    EXPECT_EQ(qAlpha(grey.pixel(1, 1)), 0);

    CImageButton* flat = MakeButton("Go");
    // With no idle icon given, the last argument asks for a grey one made from the normal icon.
    flat->SetIcons(SolidIcon(16, Qt::blue), QPixmap(), true);
    ASSERT_TRUE(flat->HasIdleIcon());
    Picture(flat);
    EXPECT_TRUE(flat->GetLastDrewIdleIcon());
    // Hovering swaps the idle icon for the normal one on a flat button.
    MoveMouse(flat, QPoint(5, 5));
    Picture(flat);
    EXPECT_FALSE(flat->GetLastDrewIdleIcon());

    CImageButton* raised = MakeButton("Go", QRect(10, 60, 100, 40));
    // Here the idle icon is supplied. A raised button does not react to hovering, so it keeps
    // showing this icon until it is pressed.
    raised->SetIcons(SolidIcon(16, Qt::blue), SolidIcon(16, Qt::gray));
    raised->SetFlat(false);
    MoveMouse(raised, QPoint(5, 5));
    EXPECT_FALSE(raised->IsHovering());
    Picture(raised);
    EXPECT_TRUE(raised->GetLastDrewIdleIcon());
    raised->setDown(true);
    Picture(raised);
    EXPECT_FALSE(raised->GetLastDrewIdleIcon());

    CImageButton* check = MakeButton("Go", QRect(10, 110, 100, 40), BS_CHECKBOX);
    check->SetIcons(SolidIcon(16, Qt::blue), SolidIcon(16, Qt::gray));
    MoveMouse(check, QPoint(5, 5));
    Picture(check);
    EXPECT_TRUE(check->GetLastDrewIdleIcon());  // a check button shows its normal icon only while set
    check->SetCheck(1);
    Picture(check);
    EXPECT_FALSE(check->GetLastDrewIdleIcon());
}

TEST_F(ImageButtonTest, HoverAndItsSounds)
{
    CTestImageButton* button = MakeButton("Go");
    // The second argument picks the occasion: false for hovering, true for clicking. The result is
    // 0 when the sound is accepted and 1 when it is refused.
    EXPECT_EQ(button->SetSound("/usr/share/sounds/hover.wav", false), 0);
    EXPECT_EQ(button->SetSound(kWave, true), 0);

    MoveMouse(button, QPoint(5, 5));
    // A second move inside the button belongs to the same hover, so the sound is played once, not
    // twice.
    MoveMouse(button, QPoint(8, 6));
    EXPECT_TRUE(button->IsHovering());
    EXPECT_EQ(button->m_played, QStringList{"/usr/share/sounds/hover.wav"});
    LeaveWidget(button);
    EXPECT_FALSE(button->IsHovering());
    // Coming back after leaving starts a new hover and plays the sound again.
    MoveMouse(button, QPoint(5, 5));
    EXPECT_EQ(button->m_played.size(), 2);
    // A move outside the button (while it holds the pointer) ends the hover too.
    MoveMouse(button, QPoint(-5, 5));
    EXPECT_FALSE(button->IsHovering());
    // Dragging in with the button held does not start a hover.
    SendMouse(button, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(button->IsHovering());

    button->m_played.clear();
    Click(button, QPoint(5, 5));
    EXPECT_EQ(button->m_played, QStringList{":/wave/9003"});

    // A cleared or refused sound plays nothing.
    button->m_played.clear();
    // The cast selects the overload that takes a path, not the one that takes a resource id. Null
    // clears the click sound and counts as success.
    EXPECT_EQ(button->SetSound(static_cast<const char*>(nullptr), true), 0);
    // A path of 300 characters is too long and gives 1. The hover sound set earlier is gone as
    // well, as the silent hover below shows.
    EXPECT_EQ(button->SetSound(std::string(300, 'a').c_str(), false), 1);
    LeaveWidget(button);
    MoveMouse(button, QPoint(5, 5));
    Click(button, QPoint(5, 5));
    EXPECT_TRUE(button->m_played.isEmpty());

    // A raised button never hovers and never plays its hover sound.
    CTestImageButton* raised = MakeButton("Go", QRect(10, 60, 100, 40));
    raised->SetFlat(false);
    raised->SetSound("/usr/share/sounds/hover.wav", false);
    MoveMouse(raised, QPoint(5, 5));
    EXPECT_FALSE(raised->IsHovering());
    EXPECT_TRUE(raised->m_played.isEmpty());
}

TEST_F(ImageButtonTest, SoundsGoToTheProgramsPlayerAndWithoutOneAreSilent)
{
    struct CRecordingPlayer : CSoundPlayer {
        QStringList m_played;
        void Play(const QString& source) override { m_played << source; }
    } player;
    // A plain CImageButton, because the PlaySound of CTestImageButton would keep the sounds from
    // the player.
    auto* button = new CImageButton(&m_window);
    button->setGeometry(10, 10, 100, 40);
    button->Attach(BS_PUSHBUTTON);
    button->SetSound("/nonexistent/folder/hover.wav", false);
    button->SetSound(kWave, true);

    // The player is a global setting and this one lives on the stack, so the previous player must
    // be put back before the test ends.
    CSoundPlayer* previous = SetSoundPlayer(&player);
    MoveMouse(button, QPoint(5, 5));
    Click(button, QPoint(5, 5));
    SetSoundPlayer(previous);
    EXPECT_EQ(player.m_played, (QStringList{"/nonexistent/folder/hover.wav", ":/wave/9003"}));

    // No player: the button works on, silently.
    SetSoundPlayer(nullptr);
    LeaveWidget(button);
    MoveMouse(button, QPoint(5, 5));
    EXPECT_TRUE(button->IsHovering());
    Click(button, QPoint(5, 5));
    SetSoundPlayer(previous);
    // Still the two sounds from before: the hover and click made without a player did not reach
    // it.
    EXPECT_EQ(player.m_played.size(), 2);
}

TEST_F(ImageButtonTest, HoverEndsOnFocusLossDeactivationAndDisabling)
{
    // The first two causes are sent as bare events, so the test needs neither a visible window nor
    // real focus.
    const struct { const char* cause; std::function<void(CImageButton*)> act; } cases[] = {
        {"focus out", [](CImageButton* b) { QFocusEvent out(QEvent::FocusOut); QApplication::sendEvent(b, &out); }},
        {"deactivation", [](CImageButton* b) { QEvent change(QEvent::ActivationChange); QApplication::sendEvent(b, &change); }},
        {"disabled", [](CImageButton* b) { b->setEnabled(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        CImageButton* button = MakeButton("Go");
        MoveMouse(button, QPoint(5, 5));
        // Without a hover to begin with, the check after the act would pass and prove nothing.
        ASSERT_TRUE(button->IsHovering());
        c.act(button);
        EXPECT_FALSE(button->IsHovering());
        delete button;
    }
}

TEST_F(ImageButtonTest, DisabledButtonPassesFocusAndLooksEngraved)
{
    CImageButton* first = MakeButton("Install", QRect(10, 10, 100, 40));
    // The next widget in the focus order, and so the one that takes the focus when the first is
    // disabled.
    CImageButton* second = MakeButton("Other", QRect(10, 60, 100, 40));
    first->SetFlat(false);
    first->SetIcons(SolidIcon(16, QColor(20, 60, 200)));
    ShowAndActivate();
    first->setFocus();
    ASSERT_TRUE(first->hasFocus());
    first->setEnabled(false);
    EXPECT_TRUE(second->hasFocus());

    const QImage picture = Picture(first);
    // Grown by one pixel to the left and top and by two to the right and bottom, so that the
    // offset highlight copy of the text is counted too.
    const QRect caption = first->GetLastCaptionRect().adjusted(-1, -1, 2, 2);
    // Engraved: the text in the shadow colour over its copy in the highlight colour, and nothing in the text colour.
    EXPECT_GT(CountNear(picture, caption, Sys(COLOR_BTNSHADOW), 12), 20);
    // Counts pixels more than 4 grey levels lighter than the face. The highlight copy is smoothed
    // at its edges, so an exact colour would miss much of it.
    int lighterThanFace = 0;
    for (int y = caption.top(); y <= caption.bottom(); ++y)
        for (int x = caption.left(); x <= caption.right(); ++x)
            lighterThanFace += qGray(picture.pixel(x, y)) > qGray(Sys(COLOR_BTNFACE).rgb()) + 4;
    EXPECT_GT(lighterThanFace, 10);
    EXPECT_EQ(CountNear(picture, caption, Sys(COLOR_BTNTEXT), 60), 0);
    const QRect icon = first->GetLastImageRect();
    // None of the icon's own blue may remain. Of its 196 coloured pixels, more than 100 must have
    // turned into the shadow colour.
    EXPECT_EQ(CountColour(picture, icon, QColor(20, 60, 200)), 0);
    EXPECT_GT(CountColour(picture, icon, Sys(COLOR_BTNSHADOW)), 100);
}

TEST_F(ImageButtonTest, CheckButtonAndButtonMessages)
{
    // The bare style value 0x03 gives a check button too, just as BS_CHECKBOX does in the other
    // tests.
    CImageButton* check = MakeButton("Go", QRect(10, 10, 100, 40), 0x03);
    ASSERT_TRUE(check->IsCheckBox());
    // The check state is the button's own and not Qt's, so it has to be read with GetCheck()
    // rather than isChecked().
    EXPECT_FALSE(check->isCheckable());
    Click(check, QPoint(5, 5));
    EXPECT_EQ(check->GetCheck(), 1);
    Click(check, QPoint(5, 5));
    EXPECT_EQ(check->GetCheck(), 0);
    EXPECT_EQ(SendMessage(check, BM_SETCHECK, 1, 0), 0);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), 1);
    // A value other than 0 or 1 is not kept as it is: 2 reads back as 1.
    SendMessage(check, BM_SETCHECK, 2, 0);
    EXPECT_EQ(check->GetCheck(), 1);
    SendMessage(check, BM_SETCHECK, 0, 0);
    EXPECT_EQ(check->GetCheck(), 0);

    CImageButton* push = MakeButton("Go", QRect(10, 60, 100, 40), BS_DEFPUSHBUTTON);
    EXPECT_TRUE(push->isDefault());
    // A push button has no check state, so the call changes nothing and GetCheck() stays 0.
    EXPECT_EQ(push->SetCheck(1), 0);
    EXPECT_EQ(push->GetCheck(), 0);
    // The style travels in wParam, and Qt's default flag follows it in both directions.
    SendMessage(push, BM_SETSTYLE, BS_PUSHBUTTON, 1);
    EXPECT_FALSE(push->isDefault());
    SendMessage(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    EXPECT_TRUE(push->isDefault());
}

TEST_F(ImageButtonTest, DoubleClickIsTwoClicksAndTheParentHearsAfterTheButton)
{
    CImageButton* check = MakeButton("Go", QRect(10, 10, 100, 40), BS_CHECKBOX);
    std::vector<int> seenByParent;
    // Records the check state at the moment of the signal. The values 1 and 0 show that the button
    // has already switched when its parent is told.
    QObject::connect(check, &QAbstractButton::clicked, &m_window, [&] { seenByParent.push_back(check->GetCheck()); });
    const QPoint at(5, 5);
    SendMouse(check, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(check, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // Qt sends the second press of a quick pair as a double click. The button has to treat it as
    // an ordinary press, or the second toggle would be lost.
    SendMouse(check, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(check, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(seenByParent, (std::vector<int>{1, 0}));
}

TEST_F(ImageButtonTest, DropDownMenuPostsTheChosenCommandToItsOwner)
{
    CMessageTarget owner;
    CKitMenu* shownMenu = nullptr;
    owner.m_onMessage = [&](const CMessageTarget::Message& m) {
        if (m.message != WM_PROTOCOL_MENU_INIT)
            return;
        // The callback sees the submenu before it shows and can set its check marks.
        shownMenu = reinterpret_cast<CKitMenu*>(m.wParam);
        // wParam carries the address of the submenu, the same object that GetSubMenu(0) returns.
        // The mark set here must show up in the open menu as the checked action at index 1.
        shownMenu->CheckMenuItem(32776, MF_BYCOMMAND | MF_CHECKED);
    };
    CTestImageButton* button = MakeButton("Packet Filter", QRect(10, 10, 120, 24));
    ASSERT_EQ(button->SetPopupMenu(kMenu, &owner, CKitMenu::DrawFlat), 0);
    // The 7 is the caller's own value and comes back unchanged as lParam of the callback.
    ASSERT_EQ(button->SetMenuCallback(&owner, WM_PROTOCOL_MENU_INIT, 7), 0);
    std::vector<bool> parentSawMenuOpen;
    // The single `false` expected below means that clicked is emitted once, after the menu has
    // closed.
    QObject::connect(button, &QAbstractButton::clicked, &m_window, [&] { parentSawMenuOpen.push_back(button->IsMenuDisplayed()); });
    ShowAndActivate();

    bool displayedWhileOpen = false, checkedWhileOpen = false;
    QColor cornerWhileOpen;
    QPoint menuAt;
    // Capturing locals by reference works because Click does not return before the menu has
    // closed, so they still exist when the step runs.
    WhenMenuOpen([&](QMenu* open) {
        displayedWhileOpen = button->IsMenuDisplayed();
        cornerWhileOpen = PixelAt(Picture(button), 0, 0);
        checkedWhileOpen = open->actions()[1]->isChecked();
        menuAt = open->pos();
        QTest::keyClick(open, Qt::Key_I);
    });
    Click(button, QPoint(5, 5));
    EXPECT_TRUE(displayedWhileOpen);
    EXPECT_EQ(cornerWhileOpen.rgb(), Sys(COLOR_BTNSHADOW).rgb());  // drawn pressed while the menu is open
    EXPECT_TRUE(checkedWhileOpen);
    // The menu opens with its top left corner right below the bottom left corner of the button.
    EXPECT_EQ(menuAt, button->mapToGlobal(QPoint(0, button->height())));
    EXPECT_EQ(shownMenu, button->GetMenu().GetSubMenu(0));
    // Only the callback has arrived so far; the command is still waiting in the event queue.
    ASSERT_EQ(owner.m_messages.size(), 1u);
    EXPECT_EQ(owner.m_messages[0].lParam, 7);
    EXPECT_FALSE(button->IsMenuDisplayed());
    EXPECT_EQ(parentSawMenuOpen, std::vector<bool>{false});

    // The command is posted: it arrives once the event loop runs, after the menu has closed.
    EXPECT_TRUE(owner.Commands().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.Commands().empty(); }, 5000));
    // As with a Windows menu command, the low word holds the id, while the high word and lParam
    // are 0.
    EXPECT_EQ(LOWORD(owner.Commands()[0].wParam), 32776);
    EXPECT_EQ(HIWORD(owner.Commands()[0].wParam), 0);
    EXPECT_EQ(owner.Commands()[0].lParam, 0);

    // Dismissing the menu posts nothing.
    WhenMenuOpen([](QMenu* open) { QTest::keyClick(open, Qt::Key_Escape); });
    Click(button, QPoint(5, 5));
    // Gives a command time to arrive, so that the unchanged count below means none was posted.
    QTest::qWait(50);
    EXPECT_EQ(owner.Commands().size(), 1u);
    EXPECT_EQ(owner.m_messages.size(), 3u);  // two callbacks and one command
}

TEST_F(ImageButtonTest, LinkTargetOpensWhenThereIsNoMenu)
{
    // Records how xdg-open is called, so the test can check its arguments. The target has to
    // arrive as a single argument despite its space.
    CFakePrograms fake;
    CImageButton* button = MakeButton("Pacterra");
    button->SetLinkTarget("https://example.org/product page");
    Click(button, QPoint(5, 5));
    EXPECT_EQ(fake.Args("xdg-open"), QStringList{"https://example.org/product page"});

    const std::string longTarget(300, 'x');
    button->SetLinkTarget(longTarget.c_str());
    // A target that is too long is cut to 259 characters, unlike a sound path, which is refused.
    EXPECT_EQ(std::string(button->GetLinkTarget()), longTarget.substr(0, 259));

    // With a menu, the click drops the menu down and opens nothing.
    fake.Forget("xdg-open");
    CMessageTarget owner;
    button->SetLinkTarget("https://example.org/");
    button->SetPopupMenu(kMenu, &owner);
    WhenMenuOpen([](QMenu* open) { QTest::keyClick(open, Qt::Key_Escape); });
    Click(button, QPoint(5, 5));
    EXPECT_FALSE(fake.Ran("xdg-open"));
}

TEST_F(ImageButtonTest, ResourcesAndTheirFailures)
{
    CImageButton* button = MakeButton("Go");
    EXPECT_EQ(button->SetIconsById(kIcon), 0);
    Picture(button);
    EXPECT_EQ(button->GetLastImageRect().size(), QSize(16, 16));
    // This size is shared by all buttons and applies when an icon is loaded. It is set back to 16
    // right after the load, and the icon already loaded still paints at 32.
    CImageButton::SetDefaultIconSize(32);
    EXPECT_EQ(button->SetIconsById(kIcon, CImageButton::AUTO_GRAY), 0);
    CImageButton::SetDefaultIconSize(16);
    EXPECT_TRUE(button->HasIdleIcon());
    Picture(button);
    EXPECT_EQ(button->GetLastImageRect().size(), QSize(32, 32));

    // An idle icon by id keeps its own size (32 here) while the normal one is loaded at the fixed size.
    EXPECT_EQ(button->SetIconsById(kIcon, static_cast<int>(kIcon)), 0);
    Picture(button);
    EXPECT_EQ(button->GetLastImageRect().size(), QSize(32, 32));
    EXPECT_TRUE(button->GetLastDrewIdleIcon());

    // Failing to load does not keep the old icon: the button is left without one.
    EXPECT_EQ(button->SetIconsById(4242), 1);
    EXPECT_FALSE(button->HasIcon());
    // The normal icon exists but the idle one does not. The pair is refused as a whole, so neither
    // is set.
    EXPECT_EQ(button->SetIconsById(kIcon, 4242), 1);
    EXPECT_FALSE(button->HasIcon());
    EXPECT_FALSE(button->HasIdleIcon());

    EXPECT_EQ(button->SetHoverCursor(kCursor), 0);
    EXPECT_EQ(button->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(button->cursor().hotSpot(), QPoint(1, 1));
    // An unknown cursor also removes the one set before and brings back the arrow, whereas 0 asks
    // for the removal and succeeds.
    EXPECT_EQ(button->SetHoverCursor(4243), 1);
    EXPECT_FALSE(button->HasHoverCursor());
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(button->SetHoverCursor(0), 0);

    CMessageTarget owner;
    EXPECT_EQ(button->SetPopupMenu(4244, &owner), 1);
    EXPECT_FALSE(button->GetMenu().IsMenu());
    // The menu itself can be loaded here, but its toolbar cannot, and that is enough for the
    // button to end up without a menu.
    EXPECT_EQ(button->SetPopupMenu(kMenu, &owner, CKitMenu::DrawFlat, 4245), 1);
    EXPECT_FALSE(button->GetMenu().IsMenu());
    EXPECT_EQ(button->SetPopupMenu(kMenu, &owner), 0);
    EXPECT_TRUE(button->GetMenu().IsMenu());
    // An id of 0 takes the menu away and counts as success, so no owner is needed.
    EXPECT_EQ(button->SetPopupMenu(0, nullptr), 0);
    EXPECT_FALSE(button->GetMenu().IsMenu());

    // An unknown style gives the error 6 and leaves the pressed offset at (1, 1).
    EXPECT_EQ(button->SetPressedStyle(7), 6);
    EXPECT_EQ(button->GetPressedOffset(), QPoint(1, 1));
}

TEST_F(ImageButtonTest, TooltipShowsOnlyWhileActive)
{
    CImageButton* button = MakeButton("Go");
    ShowAndActivate();
    button->SetTooltipText("Install Pacterra", false);
    button->SetTooltipText(nullptr, true);  // ignored
    EXPECT_FALSE(button->IsTooltipActive());
    // Sent straight to the button, so the test need not wait for the hover delay. The same event
    // serves all three attempts.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &help);
    EXPECT_FALSE(QToolTip::isVisible());

    button->SetTooltipText("Install Pacterra", true);
    QApplication::sendEvent(button, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Install Pacterra");
    QToolTip::hideText();

    // A long tip wraps within the maximum tip width.
    QString words;
    // Forty times 15 characters makes 600, far more than fits on one line of the allowed width.
    for (int i = 0; i < 40; ++i)
        words += "capture filter ";
    button->SetTooltipText(words.toLocal8Bit().constData(), true);
    QApplication::sendEvent(button, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    QWidget* tip = nullptr;
    // Qt offers no access to the tip's widget, so it is looked up among the top-level widgets by
    // its internal class name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    ASSERT_NE(tip, nullptr);
    // The 30 pixels allow for the margins around the text. A height of more than three lines then
    // shows that the text was wrapped and not cut.
    EXPECT_LE(tip->width(), CImageButton::kMaxTipWidth + 30);
    EXPECT_GT(tip->height(), 3 * QFontMetrics(QToolTip::font()).height());
    QToolTip::hideText();
}

} // namespace
