/*
 * Drives the launcher dialog with mouse, key and menu events and checks which installers start,
 * what is drawn and how the dialog closes. The fixture fills a medium folder and a decoy folder
 * with fake installers, points the application's module file name at the first and makes the
 * second the working directory, all before it creates the dialog. Installers run as separate
 * processes, so the tests wait for lines in the log that each script writes beside itself. Modal
 * boxes are examined from a timer, because the call that opens one does not return until it
 * closes.
 */
#include "launcher/LauncherAboutDlg.h"
#include "launcher/LauncherApp.h"
#include "launcher/LauncherDlg.h"
#include "launcher/PictureStatic.h"
#include "res/launcher/Resources.h"
#include "res/launcher/resource.h"

#include "FakePrograms.h"
#include "MessageRecorder.h"
#include "tests/widgets/WidgetTestUtil.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The medium: a folder with the launcher's program file and two fake installers that append a line to
// their log at each start. The test runs from another folder holding decoys of the same names.
class LauncherDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CLauncherApp>();
        // Stored before the first assertion that can fail, because TearDown runs even after a
        // fatal failure in SetUp.
        m_previousDir = QDir::currentPath();
        ASSERT_TRUE(m_elsewhere.isValid());
        // Set after the application object is made, because a new one takes the path of the
        // running program.
        CLauncherApp::SetModuleFileName(CString(m_programs.Path("setup").toStdString()));
        WriteInstaller(m_programs.Path(kProductInstaller));
        WriteInstaller(m_programs.Path(kLibraryInstaller));
        WriteInstaller(m_elsewhere.path() + '/' + kProductInstaller);
        WriteInstaller(m_elsewhere.path() + '/' + kLibraryInstaller);
        ASSERT_TRUE(QDir::setCurrent(m_elsewhere.path()));
        m_dlg = std::make_unique<CLauncherDlg>();
    }
    void TearDown() override
    {
        // The dialog goes before the application object it was created under, and the working
        // directory is left before the temporary folder is removed.
        m_dlg.reset();
        QDir::setCurrent(m_previousDir);
        m_app.reset();
    }

    static void WriteInstaller(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // `$0` is the path the script was started by, so the log lies beside the installer. With
        // no arguments `$*` is empty and the line ends in a blank, which is why the tests expect
        // the path followed by ' '.
        file.write("#!/bin/sh\necho \"$0 $*\" >> \"$0.log\"\n");
        file.close();
        // Without the execute permission the script could not be started; the test of failed
        // starts takes it away again.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The starts an installer logged: its path and arguments, one line per start.
    static QStringList Starts(const QString& installer)
    {
        QFile file(installer + ".log");
        // No log file means no start so far, which is an answer and not an error.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Waits until `installer` has logged `count` starts, then a little longer for any extra one.
    static QStringList WaitForStarts(const QString& installer, int count)
    {
        (void)QTest::qWaitFor([&] { return Starts(installer).size() >= count; }, 10000);
        QTest::qWait(200);
        // After a timeout this returns the lines found so far, and the caller's comparison reports
        // what is missing.
        return Starts(installer);
    }
    void ShowDialog()
    {
        m_dlg->show();
        // The tests send their mouse and key events only once the window is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }
    QString Beside(const char* name) const { return m_programs.Path(name); }
    QString Decoy(const char* name) const { return m_elsewhere.path() + '/' + name; }

    // Runs `check` on the modal dialog that `open` shows, then closes it.
    static void WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& check)
    {
        // Stays false when no dialog came up, so that a check that never ran cannot pass
        // unnoticed.
        bool checked = false;
        // Queued before `open` is called, because `open` blocks in the dialog's own event loop and
        // only there can the timer fire. The lambda refers to locals of this call, so `open` must
        // not return before the dialog has closed.
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10000);
            QWidget* modal = QApplication::activeModalWidget();
            checked = modal != nullptr;
            if (modal) {
                check(modal);
                // Ends the modal loop and lets `open` return; without it the test would hang.
                modal->close();
            }
        });
        open();
        EXPECT_TRUE(checked) << "no modal dialog opened";
    }

    // Its folder serves as the medium, and its fake `xdg-open` receives the links.
    CFakePrograms m_programs;
    // The working directory during a test, with the decoy installers in it.
    QTemporaryDir m_elsewhere;
    QString m_previousDir;
    std::unique_ptr<CLauncherApp> m_app;
    std::unique_ptr<CLauncherDlg> m_dlg;
};

// Does without the fixture, which replaces the module file name that is checked here.
TEST(LauncherApp, TakesTheProgramFileOfTheRunningProgram)
{
    CLauncherApp app;
    const QString path = QString::fromLocal8Bit(CLauncherApp::GetModuleFileName().GetString());
    EXPECT_EQ(path, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(QFileInfo(path).isAbsolute());
    EXPECT_EQ(AfxGetAppName(), "Setup");
    EXPECT_EQ(CImageButton::GetDefaultIconSize(), 32);
}

TEST_F(LauncherDlgTest, ButtonsStartTheInstallersBesideTheProgramFile)
{
    ShowDialog();
    QTest::mouseClick(&m_dlg->GetProductButton(), Qt::LeftButton);
    EXPECT_EQ(WaitForStarts(Beside(kProductInstaller), 1), QStringList{Beside(kProductInstaller) + ' '});
    EXPECT_TRUE(Starts(Beside(kLibraryInstaller)).isEmpty());

    QTest::mouseClick(&m_dlg->GetLibraryButton(), Qt::LeftButton);
    EXPECT_EQ(WaitForStarts(Beside(kLibraryInstaller), 1), QStringList{Beside(kLibraryInstaller) + ' '});
    // Still one: the second button has not started the first installer again.
    EXPECT_EQ(Starts(Beside(kProductInstaller)).size(), 1);
    // The working directory plays no part.
    EXPECT_TRUE(Starts(Decoy(kProductInstaller)).isEmpty());
    EXPECT_TRUE(Starts(Decoy(kLibraryInstaller)).isEmpty());
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_TRUE(m_dlg->GetProductButton().isEnabled());
    EXPECT_TRUE(m_dlg->GetLibraryButton().isEnabled());
}

TEST_F(LauncherDlgTest, EnterStartsTheFocusedButtonsInstaller)
{
    ShowDialog();
    // A widget has the keyboard focus only while its window is the active one.
    m_dlg->activateWindow();
    struct Case { CImageButton* button; const char* installer; const char* other; Qt::Key key; };
    for (const Case& c : {Case{&m_dlg->GetProductButton(), kProductInstaller, kLibraryInstaller, Qt::Key_Return},
                          Case{&m_dlg->GetLibraryButton(), kLibraryInstaller, kProductInstaller, Qt::Key_Enter}}) {
        SCOPED_TRACE(c.installer);
        c.button->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.button->hasFocus(); }, 5000));
        // In the second round the other installer is the one started in the first, so its count is
        // 1 and not 0; only a change would be wrong.
        const qsizetype before = Starts(Beside(c.other)).size();
        QTest::keyClick(c.button, c.key);
        EXPECT_EQ(WaitForStarts(Beside(c.installer), 1), QStringList{Beside(c.installer) + ' '});
        EXPECT_EQ(Starts(Beside(c.other)).size(), before);
    }
    EXPECT_TRUE(m_dlg->isVisible());
}

TEST_F(LauncherDlgTest, TwoClicksStartTheInstallerTwice)
{
    ShowDialog();
    QTest::mouseClick(&m_dlg->GetLibraryButton(), Qt::LeftButton);
    QTest::mouseClick(&m_dlg->GetLibraryButton(), Qt::LeftButton);
    // Each click counts, with no lock against starting an installer a second time.
    EXPECT_EQ(WaitForStarts(Beside(kLibraryInstaller), 2).size(), 2);
}

TEST_F(LauncherDlgTest, MediumFolderWithBlanksAndQuotesStaysOneArgument)
{
    // A medium folder whose path holds blanks and a quote still starts the installer as one program.
    QTemporaryDir parent;
    const QString medium = parent.path() + "/my \"medium\" 1";
    ASSERT_TRUE(QDir().mkpath(medium));
    WriteInstaller(medium + '/' + kProductInstaller);
    // The dialog has existed since SetUp, so this works only if the folder is looked up at the
    // click and not remembered from construction.
    CLauncherApp::SetModuleFileName(CString((medium + "/setup").toStdString()));
    ShowDialog();
    QTest::mouseClick(&m_dlg->GetProductButton(), Qt::LeftButton);
    EXPECT_EQ(WaitForStarts(medium + '/' + kProductInstaller, 1),
              QStringList{medium + '/' + kProductInstaller + ' '});
}

TEST_F(LauncherDlgTest, FailedStartsChangeNothingVisible)
{
    // Catches the text of any message box that a failed start might raise.
    CMessageRecorder messages;
    ShowDialog();
    // The focus changes how a button is drawn, so it is put on the same button here and again
    // before the pictures are compared.
    m_dlg->GetProductButton().setFocus();
    const QImage before = Picture(m_dlg.get());

    // Absent installer, then one that may not be run, then a program path without a folder.
    QFile::remove(Beside(kProductInstaller));
    QTest::mouseClick(&m_dlg->GetProductButton(), Qt::LeftButton);
    QFile(Beside(kLibraryInstaller)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    m_dlg->GetLibraryButton().click();
    m_dlg->GetProductButton().setFocus();
    // A bare name has no folder part, while the working directory holds a decoy that would run.
    // The last check shows that it was not taken instead.
    CLauncherApp::SetModuleFileName("setup");
    QTest::mouseClick(&m_dlg->GetProductButton(), Qt::LeftButton);
    // Gives a wrongly started process or a late message time to show before the checks that
    // nothing happened.
    QTest::qWait(300);

    EXPECT_TRUE(messages.m_texts.empty());
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Picture(m_dlg.get()), before);
    EXPECT_TRUE(Starts(Beside(kLibraryInstaller)).isEmpty());
    EXPECT_TRUE(Starts(Decoy(kProductInstaller)).isEmpty());
}

TEST_F(LauncherDlgTest, ButtonsKeepTheirRaisedLookUnderThePointer)
{
    ShowDialog();
    for (CImageButton* button : {&m_dlg->GetProductButton(), &m_dlg->GetLibraryButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_FALSE(button->IsFlat());
        const QPoint middle = button->rect().center();
        const QImage idle = Picture(button);
        // The raised frame: light top-left, dark bottom-right (inside the black frame of the focused one).
        const int inset = button->hasFocus() ? 1 : 0;
        // Sampled in the middle of the top and bottom edges, away from the corners where light and
        // dark meet.
        EXPECT_EQ(PixelAt(idle, middle.x(), inset).rgb(), GetSysQColor(COLOR_BTNHIGHLIGHT).rgb());
        EXPECT_EQ(PixelAt(idle, middle.x(), idle.height() - 1 - inset).rgb(), GetSysQColor(COLOR_3DDKSHADOW).rgb());

        // Entering and moving is what would bring up a hover look; the picture must stay the same
        // pixel for pixel.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        MoveMouse(button, middle);
        MoveMouse(button, middle + QPoint(3, 2));
        EXPECT_FALSE(button->IsHovering());
        EXPECT_EQ(Picture(button), idle);

        SendMouse(button, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
        EXPECT_NE(Picture(button), idle) << "pressing shows";
        // Released far from the button's middle, so that the press does not become a click and
        // start an installer.
        SendMouse(button, QEvent::MouseButtonRelease, middle + QPoint(200, 200), Qt::LeftButton, Qt::NoButton);
        LeaveWidget(button);
    }
}

TEST_F(LauncherDlgTest, ButtonsShowTheIconAtFullSizeWithTheirTooltips)
{
    EXPECT_EQ(m_dlg->GetProductButton().text(), "Pacterra\nSetup");
    EXPECT_EQ(m_dlg->GetLibraryButton().text(), "libpcap\nSetup");
    EXPECT_EQ(m_dlg->GetProductButton().toolTip(), "Install Pacterra");
    EXPECT_EQ(m_dlg->GetLibraryButton().toolTip(), "Install libpcap");
    for (CImageButton* button : {&m_dlg->GetProductButton(), &m_dlg->GetLibraryButton()}) {
        EXPECT_TRUE(button->HasIcon());
        EXPECT_TRUE(button->IsTooltipActive());
        // The picture itself is not used: drawing the button is what sets the image and caption
        // rectangles read below.
        Picture(button);
        EXPECT_EQ(button->GetLastImageRect().size(), QSize(32, 32));
        // The icon and the two caption lines lie inside the button's frame.
        EXPECT_TRUE(button->rect().adjusted(2, 2, -2, -2).contains(button->GetLastImageRect()));
        // The wider caption line, centred where the button centres its caption, stays right of the icon and
        // inside the frame.
        const QFontMetrics metrics = button->fontMetrics();
        const QRect caption = button->GetLastCaptionRect();
        // Half the line's width, plus one pixel for what the division drops: a width of 51 gives
        // 25 + 1 = 26. Taken to either side of the caption's centre, it tells how far the text
        // reaches.
        const int half = metrics.horizontalAdvance(QStringLiteral("Pacterra")) / 2 + 1;
        EXPECT_GT(caption.center().x() - half, button->GetLastImageRect().right());
        // `width() - 3` is the last column inside a frame two pixels wide, as columns count from
        // 0.
        EXPECT_LT(caption.center().x() + half, button->width() - 3);
        EXPECT_GE(caption.height(), 2 * metrics.height());
        EXPECT_TRUE(button->rect().contains(caption));
    }
}

TEST_F(LauncherDlgTest, LinksAreAlwaysUnderlinedAndOpenTheirTargets)
{
    CMessageRecorder messages;
    ShowDialog();
    struct Case { CLinkLabel* link; const char* text; const char* target; };
    for (const Case& c : {Case{&m_dlg->GetWebLink(), "Pacterra Home Page", kWebLink},
                          Case{&m_dlg->GetMailLink(), "Pacterra Mail", kMailLink}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.link->text(), c.text);
        EXPECT_EQ(c.link->GetLinkTarget(), c.target);
        EXPECT_EQ(c.link->GetUnderlineMode(), CLinkLabel::UnderlineAlways);
        EXPECT_TRUE(c.link->font().underline());
        EXPECT_EQ(c.link->toolTip(), c.target);
        EXPECT_EQ(c.link->cursor().shape(), Qt::PointingHandCursor);
        // Fitted to the text, nothing cut.
        EXPECT_GE(c.link->width(), QFontMetrics(c.link->font()).horizontalAdvance(c.text));
        // Both links go to the same fake opener, so the earlier record is dropped first; otherwise
        // the second round could read the first link's target.
        m_programs.Forget("xdg-open");
        Click(c.link, QPoint(2, c.link->height() / 2));
        EXPECT_EQ(m_programs.Args("xdg-open"), QStringList{c.target});
        // The shell's answer comes later through the event loop, so the visited state is waited
        // for and not read at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.link->IsVisited(); }, 10000));
    }
    EXPECT_TRUE(messages.m_texts.empty());
    EXPECT_TRUE(m_dlg->GetWebLink().x() == m_dlg->GetMailLink().x());
}

TEST_F(LauncherDlgTest, ContextMenuCarriesCloseAndTheAboutEntryLast)
{
    ShowDialog();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), m_dlg->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(m_dlg.get(), &event);
    QMenu* menu = m_dlg->GetSystemMenu();
    // The menu opens without blocking the sender of the event, so the test can look at it while it
    // is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
    const QList<QAction*> actions = menu->actions();
    // Fatal on a mismatch, because indices 0 to 2 are read below.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Close");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "&About Setup...");
    EXPECT_EQ(actions[2]->data().toUInt(), IDM_ABOUTBOX);

    // Choosing the about entry shows the about box modally over the dialog.
    WithModal([&] { actions[2]->trigger(); },
              [&](QWidget* modal) {
                  EXPECT_EQ(modal->windowTitle(), "About Setup");
                  EXPECT_EQ(modal->parentWidget(), m_dlg.get());
                  auto* about = qobject_cast<CLauncherAboutDlg*>(modal);
                  // A fatal failure here leaves only this lambda, so WithModal still closes the
                  // box.
                  ASSERT_NE(about, nullptr);
                  ASSERT_EQ(about->GetTextLabels().size(), 2);
                  EXPECT_EQ(about->GetTextLabels()[0]->text(), "Setup Version 1.0");
                  EXPECT_TRUE(about->GetOkButton()->isDefault());
              });
    EXPECT_TRUE(m_dlg->isVisible());
    menu->hide();
}

TEST_F(LauncherDlgTest, CommandsOfTheWindowMenu)
{
    ShowDialog();
    // Low four bits of a window-menu command are the platform's own; the about box answers them too.
    WithModal([&] { m_dlg->OnSysCommand(IDM_ABOUTBOX | 0x3); },
              [](QWidget* modal) { EXPECT_EQ(modal->windowTitle(), "About Setup"); });
    m_dlg->OnSysCommand(0xF020); // minimise: not ours
    EXPECT_TRUE(m_dlg->isVisible());
    // The first entry is Close.
    m_dlg->GetSystemMenu()->actions().first()->trigger();
    EXPECT_FALSE(m_dlg->isVisible());
    // Closing from the menu counts as cancelling the dialog.
    EXPECT_EQ(m_dlg->result(), QDialog::Rejected);
}

TEST_F(LauncherDlgTest, KeysF1DoesNothingAndEscapeCloses)
{
    ShowDialog();
    m_dlg->activateWindow();
    QTest::keyClick(m_dlg.get(), Qt::Key_F1);
    // Time for a help window to come up, if F1 opened one, before the check that none did.
    QTest::qWait(100);
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dlg->isVisible());
}

TEST_F(LauncherDlgTest, StartsWithTheProductButtonFocusedAndTheIconSet)
{
    ShowDialog();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_dlg->GetProductButton().hasFocus(); }, 5000));
    EXPECT_EQ(m_dlg->windowTitle(), "Setup");
    // A window of its own in the task bar, not resizable.
    EXPECT_EQ(m_dlg->windowType(), Qt::Window);
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(m_dlg->minimumSize(), m_dlg->maximumSize());
    EXPECT_FALSE(m_dlg->windowIcon().isNull());
    EXPECT_FALSE(m_dlg->GetIcon().pixmap(32, 32).isNull());
    EXPECT_EQ(CImageButton::GetDefaultIconSize(), 32);
    // Only the two buttons take the focus.
    QTest::keyClick(m_dlg.get(), Qt::Key_Tab);
    EXPECT_TRUE(m_dlg->GetLibraryButton().hasFocus());
    QTest::keyClick(m_dlg.get(), Qt::Key_Tab);
    // Back at the first button after two steps, so the links are passed over.
    EXPECT_TRUE(m_dlg->GetProductButton().hasFocus());
}

TEST_F(LauncherDlgTest, PictureIsShownWholeInItsSunkenFrame)
{
    CPictureStatic* picture = m_dlg->GetPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetBitmap().size(), QSize(162, 276));
    EXPECT_FALSE(picture->GetBitmap().hasAlphaChannel());
    // Leaves out the sunken frame, two pixels on each side.
    const QRect inner = picture->rect().adjusted(2, 2, -2, -2);
    EXPECT_TRUE(inner.contains(picture->GetImageRect()));
    // Centred, and the margins continue the picture's edges.
    const QRect at = picture->GetImageRect();
    // An odd number of spare columns cannot be halved: 5 give margins of 2 and 3, hence the
    // tolerance of one.
    EXPECT_LE(std::abs((at.left() - inner.left()) - (inner.right() - at.right())), 1);
    const QImage shown = Picture(picture);
    // Images of different formats compare unequal whatever their pixels, so the bitmap is brought
    // to RGB32 first.
    const QImage bitmap = picture->GetBitmap().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(at), bitmap);
    // Beside the image each margin repeats the nearest edge column. The bitmap is 162 by 276, so
    // its last column is 161, and ten rows above its last row, 275, is row 265.
    EXPECT_EQ(shown.pixel(inner.left(), at.top() + 10), bitmap.pixel(0, 10));
    EXPECT_EQ(shown.pixel(inner.right(), at.bottom() - 10), bitmap.pixel(161, 265));
    EXPECT_EQ(shown.pixel(inner.left(), inner.top()), bitmap.pixel(0, 0));
    // Dark at the top left and light at the bottom right: the reverse of the raised buttons.
    EXPECT_EQ(PixelAt(shown, 0, 0).rgb(), GetSysQColor(COLOR_BTNSHADOW).rgb());
    EXPECT_EQ(PixelAt(shown, shown.width() - 1, shown.height() - 1).rgb(), GetSysQColor(COLOR_BTNHIGHLIGHT).rgb());
}

TEST_F(LauncherDlgTest, ResourcesOfTheLauncher)
{
    QFile wave(QStringLiteral(":/wave/%1").arg(IDR_WAVE_HOVER));
    ASSERT_TRUE(wave.open(QIODevice::ReadOnly));
    const QByteArray bytes = wave.readAll();
    ASSERT_EQ(bytes.size(), 5192);
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    // Reads `n` bytes as a little-endian number, starting with the highest. The rate is stored as
    // 22 56 00 00 in hexadecimal and builds up to 0x5622, which is 22050. The cast to unsigned
    // char keeps bytes from 0x80 up from turning negative.
    const auto le = [&](int at, int n) {
        unsigned value = 0;
        for (int i = n - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    EXPECT_EQ(le(20, 2), 1u);      // PCM
    EXPECT_EQ(le(22, 2), 2u);      // channels
    EXPECT_EQ(le(24, 4), 22050u);  // rate
    EXPECT_EQ(le(34, 2), 16u);     // bits
    // The length of the sample data: the file less its 44 header bytes, 5148, so nothing follows
    // the samples.
    EXPECT_EQ(le(40, 4), 5192u - 44u);

    CString text;
    EXPECT_TRUE(LoadLauncherString(IDS_ABOUTBOX, text));
    EXPECT_EQ(text, "&About Setup...");
    // An unknown id fails and also clears the text left by the call before.
    EXPECT_FALSE(LoadLauncherString(999, text));
    EXPECT_TRUE(text.IsEmpty());
}

// Renders the dialog, its menu and the about box for a person to look at, and checks that no text is cut.
TEST_F(LauncherDlgTest, PicturesWithNothingClipped)
{
    ShowDialog();
    QDir().mkpath(PACTERRA_GALLERY_DIR);
    const auto save = [](QWidget* w, const char* name) {
        EXPECT_TRUE(w->grab().save(QStringLiteral(PACTERRA_GALLERY_DIR "/%1.png").arg(QLatin1String(name)))) << name;
    };
    save(m_dlg.get(), "launcher-dialog");

    // Every control lies inside the group box, the group box inside the dialog with equal margins.
    const QRect group = m_dlg->GetGroupBox()->geometry();
    EXPECT_TRUE(m_dlg->rect().contains(group));
    // QRect::right() is the last column inside, left + width - 1. In a dialog 400 wide, a group at
    // 7 that is 386 wide ends at 392, and 400 - 1 - 392 gives 7 again.
    EXPECT_EQ(m_dlg->width() - 1 - group.right(), group.left());
    EXPECT_EQ(m_dlg->height() - 1 - group.bottom(), group.top());
    // The element type is spelled out because the pointers are of different classes and none could
    // be deduced from the braces.
    for (QWidget* control : std::initializer_list<QWidget*>{m_dlg->GetPicture(), &m_dlg->GetProductButton(),
                                                           &m_dlg->GetLibraryButton(), &m_dlg->GetWebLink(),
                                                           &m_dlg->GetMailLink()})
        EXPECT_TRUE(group.adjusted(2, 2, -2, -2).contains(control->geometry())) << control->metaObject()->className();

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), m_dlg->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(m_dlg.get(), &event);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dlg->GetSystemMenu()->isVisible(); }, 5000));
    save(m_dlg->GetSystemMenu(), "launcher-menu");
    // Put away before the about box is shown and drawn.
    m_dlg->GetSystemMenu()->hide();

    CLauncherAboutDlg about(m_dlg.get());
    // Shown with show() and not run modally, so that the test goes on while the box is open.
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    save(&about, "launcher-about");
    EXPECT_EQ(about.GetIconLabel()->size(), QSize(32, 32));
    for (QLabel* label : about.GetTextLabels()) {
        const QFontMetrics metrics(label->font());
        // A label narrower than its text would cut it, so the text is measured in the label's own
        // font.
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
        EXPECT_LE(metrics.height(), label->height()) << label->text().toStdString();
        EXPECT_FALSE(label->geometry().intersects(about.GetOkButton()->geometry()));
    }
    // The button may be up to 6 pixels lower than the height it would like, but no more.
    EXPECT_LE(about.GetOkButton()->sizeHint().height(), about.GetOkButton()->height() + 6);
    EXPECT_TRUE(about.rect().contains(about.GetOkButton()->geometry()));
}

} // namespace
