// The About box: its two links, underlined from the start, and a mail link that cannot be opened.
#include "app/AboutDlg.h"

#include "FakePrograms.h"
#include "MessageRecorder.h"
#include "res/analyser/BuildSettings.h"
#include "widgets/LinkLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// googletest builds a new fixture for each test, so every test gets its own box, and closing it in
// one test cannot affect the next.
class AboutDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        // show() returns at once where exec() would block in its own event loop, so the test body
        // can drive the box and read result() directly.
        m_box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_box));
    }

    CAboutDlg m_box;
};

TEST_F(AboutDlgTest, BothLinksAreUnderlinedFromTheStartAndStaySo)
{
    const struct {
        const char* what;
        CLinkLabel* link;
        // Target and text differ only for the mail link: its target carries the "mailto:" prefix,
        // while the label shows the bare address.
        CString target;
        QString text;
    } cases[] = {
        {"web", m_box.GetWebLink(), kProductUrl, kProductUrl},
        {"mail", m_box.GetMailLink(), CString("mailto:") + kMakerMail, kMakerMail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.link, nullptr);
        EXPECT_EQ(c.link->GetLinkTarget(), c.target);
        EXPECT_EQ(c.link->text(), c.text);
        EXPECT_EQ(c.link->GetUnderlineMode(), CLinkLabel::UnderlineAlways);
        EXPECT_TRUE(c.link->font().underline());
        // Hovering and leaving does not take the underline away.
        QTest::mouseMove(c.link, QPoint(2, 2));
        // The leave event is sent straight to the label, so the check below does not depend on the
        // pointer really moving away.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.link, &leave);
        EXPECT_TRUE(c.link->font().underline());
        // The label was fitted to its text: nothing is cut off.
        EXPECT_GE(c.link->width(), QFontMetrics(c.link->font()).horizontalAdvance(c.link->text()));
    }
}

TEST_F(AboutDlgTest, AMailLinkWithNoHandlerShowsTheErrorAndTheBoxStaysOpen)
{
    CFakePrograms programs;
    CMessageRecorder messages;
    programs.SetOpener(3);
    programs.SetDefaultBrowser(QString());
    QTest::mouseClick(m_box.GetMailLink(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(programs.Args("xdg-open"), QStringList{QString("mailto:") + kMakerMail});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.m_texts.empty(); }, 10000));
    // One more pass through the event loop gives a second message, if one is queued, the chance to
    // arrive before the count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.m_texts.size(), 1u);
    EXPECT_EQ(messages.m_texts[0], CString("Unable to open hyperlink:\n\n") + CLinkLabel::OpenErrorText(31));
    EXPECT_TRUE(m_box.isVisible());
    // 0 is also QDialog::Rejected, so this alone would not tell an open box from a cancelled one;
    // the visibility check above does.
    EXPECT_EQ(m_box.result(), 0);
}

TEST_F(AboutDlgTest, TextsFitAndPicturesAreThere)
{
    EXPECT_EQ(m_box.windowTitle(), "About Pacterra");
    int pictures = 0, texts = 0;
    for (const QLabel* label : m_box.findChildren<QLabel*>()) {
        // The links are QLabels too, so findChildren returns them; skipping them leaves the two
        // pictures and four texts counted below.
        if (qobject_cast<const CLinkLabel*>(label))
            continue;
        if (!label->pixmap().isNull()) {
            ++pictures;
        } else {
            ++texts;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
            EXPECT_TRUE(m_box.rect().contains(label->geometry())) << label->text().toStdString();
        }
    }
    EXPECT_EQ(pictures, 2);
    EXPECT_EQ(texts, 4);
    // Every control lies inside the box.
    for (const QWidget* child : m_box.findChildren<QWidget*>())
        EXPECT_TRUE(m_box.rect().contains(child->geometry())) << child->metaObject()->className();
}

TEST_F(AboutDlgTest, OkAndEscapeCloseTheBox)
{
    // With no name given, findChild returns the first push button it meets, so the text check
    // confirms which one it is.
    auto* ok = m_box.findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    ok->click();
    EXPECT_FALSE(m_box.isVisible());
    EXPECT_EQ(m_box.result(), QDialog::Accepted);

    // The first box is already closed by OK, so Escape needs a visible one of its own.
    CAboutDlg again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_FALSE(again.isVisible());
}

} // namespace
