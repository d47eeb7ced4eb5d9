// The settings sheet on its own: what the pages show on a fresh or filled profile, the size label that
// follows the slider, and colours picked through the colour dialog.
#include "settings/GeneralSetup.h"

#include "ColorRecorder.h"
#include "ModalDialogs.h"
#include "framework/ui/WidgetSink.h"
#include "framework/Profile.h"
#include "settings/ProfileKeys.h"

#include <QColorDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace ProfileKeys;

namespace {
// Only an upper bound: qWaitFor returns as soon as its condition holds, so a passing run does not
// take this long.
constexpr int kWaitMs = 5000;

// Creates the folder before returning the path, because QImage::save does not make missing folders
// and would just return false. PACTERRA_GALLERY_DIR has to be defined as a string literal for
// QStringLiteral to accept it.
QString galleryPath(const char* name)
{
    const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// gtest builds a new fixture for each test, so the profile folder and the recorder's answers never
// carry over from one test to the next. Tests write the profile first, then call Open, and set
// m_recorder's answer before pressing a choose button.
class GeneralSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test writes a profile
        // without a valid folder of its own.
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        // Qt reads XDG_CONFIG_HOME once per process: point the profile at this test's folder directly.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
    }

    // The sheet shown (not modal) with the colour page started as well.
    std::unique_ptr<CGeneralSetup> Open(int bufferSetting = 0)
    {
        auto sheet = std::make_unique<CGeneralSetup>("General Setup");
        // Has to come before show(): the buffer page has already started when Open returns, and
        // its slider opens on this value.
        sheet->m_pageBuffer.m_nBufferSetting = bufferSetting;
        sheet->show();
        return sheet;
    }
    static QColor SwatchPixel(CSetupColorPage& page, CSetupColorPage::Swatch swatch)
    {
        // Reads what is really painted, not what the page believes: the widget is rendered to an
        // image and the centre pixel taken, away from any frame at the edges.
        QListWidget* control = page.GetSwatch(swatch);
        const QImage shot = control->grab().toImage();
        return QColor(shot.pixel(shot.width() / 2, shot.height() / 2));
    }
    // The -1 default marks a key that was never written. It cannot be mistaken for a colour, since
    // RGB values run from 0 to 0xFFFFFF.
    static int Stored(const char* key) { return GetProfileInt(kColorSection, key, -1); }

    QTemporaryDir m_home;
    CColorRecorder m_recorder;
};
}

TEST_F(GeneralSetup, SheetHasTwoPagesAndApplyStaysDisabled)
{
    auto sheet = Open();
    EXPECT_EQ(sheet->windowTitle(), "General Setup");
    QTabWidget* tabs = sheet->GetTabControl();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Buffer Size");
    EXPECT_EQ(tabs->tabText(1), "Colors");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(sheet->GetButton(IDOK)->text(), "OK");
    EXPECT_EQ(sheet->GetButton(IDCANCEL)->text(), "Cancel");
    // The colour page starts only when it is first shown.
    EXPECT_TRUE(sheet->m_pageBuffer.IsInitialized());
    EXPECT_FALSE(sheet->m_pageColor.IsInitialized());
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(sheet->m_pageColor.IsInitialized());
    // A colour unlike any default and with three different bytes, so a swapped channel would show:
    // 1 + 2 * 256 + 3 * 65536 = 197121 is the number stored.
    m_recorder.m_color = RGB(1, 2, 3);
    QTest::mouseClick(sheet->m_pageColor.GetChooseButton(CSetupColorPage::ListBk), Qt::LeftButton);
    ASSERT_EQ(Stored(kListViewColor), RGB(1, 2, 3));
    // No page marks itself changed, so Apply never comes on.
    EXPECT_FALSE(sheet->GetButton(ID_APPLY_NOW)->isEnabled());
}

TEST_F(GeneralSetup, FreshProfileShowsDefaultSwatchesAndOneMegabyte)
{
    auto sheet = Open();
    CBufferSetupPage& buffer = sheet->m_pageBuffer;
    EXPECT_EQ(buffer.GetSlider()->minimum(), 0);
    EXPECT_EQ(buffer.GetSlider()->maximum(), 99);
    EXPECT_EQ(buffer.GetSlider()->value(), 0);
    // The label is brought up to date by a tick, not by show() itself, so the test has to let
    // events run. Position 0 reads "1 MB" because the label is the position plus one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return buffer.GetSizeLabel()->text() == "1 MB"; }, kWaitMs));

    sheet->SetActivePage(1);
    CSetupColorPage& color = sheet->m_pageColor;
    // Indexed by the numeric value of Swatch, so the order here has to match the enum.
    const QColor expected[] = {Qt::white, Qt::black, Qt::white, Qt::black, QColor(139, 0, 0), Qt::white};
    for (int i = 0; i < CSetupColorPage::kSwatches; ++i) {
        const auto swatch = static_cast<CSetupColorPage::Swatch>(i);
        // The page's own value and the painted pixel are checked separately, since either could be
        // right without the other.
        EXPECT_EQ(ToQColor(color.GetSwatchColor(swatch)), expected[i]) << i;
        EXPECT_EQ(SwatchPixel(color, swatch), expected[i]) << i;
    }
    // Showing the colours writes nothing.
    EXPECT_EQ(Stored(kListViewColor), -1);
}

TEST_F(GeneralSetup, SwatchesShowTheStoredColours)
{
    // All six differ, so two swatches reading each other's key would fail the test.
    const COLORREF stored[] = {RGB(10, 20, 30), RGB(200, 0, 0),   RGB(0, 128, 0),
                               RGB(0, 0, 255),  RGB(90, 90, 90), RGB(1, 2, 3)};
    const char* keys[] = {kListViewColor,      kListViewTextColor, kWorkSpaceColor,
                          kWorkSpaceTextColor, kWarningRowColor,   kWarningRowTextColor};
    // Adding a swatch without giving it a colour and a key here stops the build, where the loops
    // below would otherwise run past the arrays.
    static_assert(std::size(stored) == CSetupColorPage::kSwatches && std::size(keys) == CSetupColorPage::kSwatches);
    // Written before the sheet is even constructed, so the colours are in place whenever the page
    // reads them.
    for (int i = 0; i < CSetupColorPage::kSwatches; ++i)
        WriteProfileInt(kColorSection, keys[i], static_cast<int>(stored[i]));
    auto sheet = Open();
    sheet->SetActivePage(1);
    for (int i = 0; i < CSetupColorPage::kSwatches; ++i) {
        const auto swatch = static_cast<CSetupColorPage::Swatch>(i);
        EXPECT_EQ(sheet->m_pageColor.GetSwatchColor(swatch), stored[i]) << i;
        EXPECT_EQ(SwatchPixel(sheet->m_pageColor, swatch), ToQColor(stored[i])) << i;
    }
}

TEST_F(GeneralSetup, SizeLabelFollowsTheSlider)
{
    auto sheet = Open(7);
    CBufferSetupPage& page = sheet->m_pageBuffer;
    EXPECT_EQ(page.GetSlider()->value(), 7);
    // The first case repeats the position the sheet opened on, so setValue changes nothing there
    // and the opening label itself is checked. The others cover both ends of the range and the
    // middle.
    const struct { int position; const char* label; } cases[] = {{7, "8 MB"}, {0, "1 MB"}, {49, "50 MB"}, {99, "100 MB"}};
    for (const auto& c : cases) {
        page.GetSlider()->setValue(c.position);
        EXPECT_TRUE(QTest::qWaitFor([&] { return page.GetSizeLabel()->text() == c.label; }, kWaitMs)) << c.label;
        // Compared only after the label has caught up; right after setValue the page's members may
        // still hold the previous position.
        EXPECT_EQ(page.m_nBufferSetting, c.position);
        EXPECT_EQ(page.m_strSize, c.label);
    }
    // Keys move it too, a step or a page (a fifth of the range) at a time.
    page.GetSlider()->setValue(0);
    page.GetSlider()->setFocus();
    // One step right goes from 0 to 1, shown as "2 MB". Page Up then adds 20, giving position 21
    // and "22 MB".
    QTest::keyClick(page.GetSlider(), Qt::Key_Right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.GetSizeLabel()->text() == "2 MB"; }, kWaitMs));
    QTest::keyClick(page.GetSlider(), Qt::Key_PageUp);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.GetSizeLabel()->text() == "22 MB"; }, kWaitMs));
}

TEST_F(GeneralSetup, OkTakesTheSliderEvenBeforeTheNextTick)
{
    auto sheet = Open();
    sheet->m_pageBuffer.GetSlider()->setValue(42);
    // No event processing between the move and OK: no tick can have seen it.
    sheet->GetButton(IDOK)->click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    // Getting 42 here means that OK reads the slider itself and does not rely on the last value a
    // tick copied.
    EXPECT_EQ(sheet->m_pageBuffer.m_nBufferSetting, 42);
}

TEST_F(GeneralSetup, PickedColoursAreShownAndStoredAtOnce)
{
    // Swatch and key are paired by name, so this test does not depend on the order of the enum.
    const struct { CSetupColorPage::Swatch swatch; const char* key; } cases[] = {
        {CSetupColorPage::ListBk, kListViewColor},
        {CSetupColorPage::ListText, kListViewTextColor},
        {CSetupColorPage::TreeBk, kWorkSpaceColor},
        {CSetupColorPage::TreeText, kWorkSpaceTextColor},
        {CSetupColorPage::WarnBk, kWarningRowColor},
        {CSetupColorPage::WarnText, kWarningRowTextColor},
    };
    auto sheet = Open();
    sheet->SetActivePage(1);
    CSetupColorPage& page = sheet->m_pageColor;
    m_recorder.m_color = RGB(255, 0, 0);
    for (const auto& c : cases) {
        QTest::mouseClick(page.GetChooseButton(c.swatch), Qt::LeftButton);
        EXPECT_EQ(Stored(c.key), 255) << c.key; // red lives in the low byte
        EXPECT_EQ(SwatchPixel(page, c.swatch), QColor(Qt::red)) << c.key;
    }
    // Every dialog opened on black, though the swatches were white and black, then red.
    EXPECT_EQ(m_recorder.m_initial, std::vector<DWORD>(std::size(cases), 0));
    // Picking again replaces the stored value.
    m_recorder.m_color = RGB(0, 0, 255);
    // Calls the handler directly, without a click. Blue lies in the third byte, so 255 is stored
    // as 255 * 65536 = 0xFF0000.
    page.OnChooseTreeText();
    EXPECT_EQ(Stored(kWorkSpaceTextColor), 0xFF0000);
    // The tree text swatch was red by now, yet the dialog still opened on black.
    EXPECT_EQ(m_recorder.m_initial.back(), 0u);
    EXPECT_TRUE(m_recorder.m_texts.empty());
}

TEST_F(GeneralSetup, CancelledColourDialogChangesNothing)
{
    // Only the tree background is stored beforehand, so cancelling is tried both on a key that
    // exists and on one that does not.
    WriteProfileInt(kColorSection, kWorkSpaceColor, RGB(0, 128, 0));
    auto sheet = Open();
    sheet->SetActivePage(1);
    CSetupColorPage& page = sheet->m_pageColor;
    m_recorder.m_bPick = false;
    page.OnChooseListBk();
    page.OnChooseTreeBk();
    // Proves that both dialogs were really asked for; without this, handlers that did nothing
    // would pass the checks below.
    EXPECT_EQ(m_recorder.m_initial.size(), 2u);
    // Still missing: cancelling must not write the default colour either.
    EXPECT_EQ(Stored(kListViewColor), -1);
    EXPECT_EQ(Stored(kWorkSpaceColor), static_cast<int>(RGB(0, 128, 0)));
    EXPECT_EQ(SwatchPixel(page, CSetupColorPage::ListBk), QColor(Qt::white));
    EXPECT_EQ(SwatchPixel(page, CSetupColorPage::TreeBk), QColor(0, 128, 0));
}

TEST_F(GeneralSetup, PicturesOfBothPages)
{
    WriteProfileInt(kColorSection, kListViewColor, RGB(255, 255, 204));
    WriteProfileInt(kColorSection, kWorkSpaceTextColor, RGB(0, 0, 160));
    auto sheet = Open(49);
    // Fatal, because a picture taken before the tick would show a label that does not belong to
    // the slider's position.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->m_pageBuffer.GetSizeLabel()->text() == "50 MB"; }, kWaitMs));
    const QImage buffer = sheet->grab().toImage();
    EXPECT_TRUE(buffer.save(galleryPath("settings-buffer-page.png")));
    sheet->SetActivePage(1);
    const QImage colors = sheet->grab().toImage();
    EXPECT_TRUE(colors.save(galleryPath("settings-color-page.png")));
    // Every control lies inside its page, and every text fits its control.
    for (CPropertyPage* page : {static_cast<CPropertyPage*>(&sheet->m_pageBuffer),
                                static_cast<CPropertyPage*>(&sheet->m_pageColor)}) {
        // Direct children only, because geometry() is relative to the parent: a deeper widget's
        // rectangle could not be compared with the page's rect().
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(page->rect().contains(child->geometry())) << page->GetCaption().GetString();
            if (auto* label = qobject_cast<QLabel*>(child)) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << label->text().toStdString();
            }
        }
    }
}

TEST_F(GeneralSetup, RealColourDialogOpensOnBlackOverTheSheet)
{
    WriteProfileInt(kColorSection, kListViewTextColor, RGB(0, 0, 200));
    auto sheet = Open();
    sheet->SetActivePage(1);
    CWidgetSink sink;
    // With m_recorder answering, no QColorDialog would appear, so a widget sink takes its place
    // for this test. The sink is a local, so the old one must be put back before it goes out of
    // scope. Keep the checks in between non-fatal: an ASSERT would return early and skip that.
    CMessageSink* previous = SetMessageSink(&sink);
    // Rejecting comes first, while the stored blue is still there to be kept; accepting then
    // replaces it with red, 255.
    const struct { bool accept; int stored; } cases[] = {{false, RGB(0, 0, 200)}, {true, 255}};
    for (const auto& c : cases) {
        QColor shown;
        // Set up before the click, because the click does not return until the modal dialog has
        // been closed.
        auto modal = AnswerModal<QColorDialog>([&](QColorDialog* dialog) {
            shown = dialog->currentColor();
            dialog->setCurrentColor(Qt::red);
            c.accept ? dialog->accept() : dialog->reject();
        });
        QTest::mouseClick(sheet->m_pageColor.GetChooseButton(CSetupColorPage::ListText), Qt::LeftButton);
        EXPECT_TRUE(modal.Answered());
        EXPECT_EQ(shown, QColor(Qt::black)) << "whatever the swatch shows";
        EXPECT_EQ(GetProfileInt(kColorSection, kListViewTextColor, -1), c.stored);
        EXPECT_EQ(sheet->m_pageColor.GetSwatchColor(CSetupColorPage::ListText), static_cast<COLORREF>(c.stored));
    }
    SetMessageSink(previous);
}
