/*
 * Exercises a clickable link label, from filling in its text and target to starting a program for
 * the target and reporting a failure. The tests place labels in a shared parent widget, call
 * Attach(), and then drive them with synthetic mouse events, a pretended pointer position or real
 * clicks. Opening a link is asynchronous: the outcome comes through the event loop, so tests wait
 * with qWaitFor() before they judge it. Fake programs take the place of the opener and the
 * browser, and a recorder catches the message texts. What is set before Attach() matters, because
 * attaching measures the text and settles the underline mode.
 */
#include "widgets/LinkLabel.h"

#include "FakePrograms.h"
#include "MessageRecorder.h"
#include "WidgetTestUtil.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A label whose idea of the pointer's position the test sets, for the hover timer.
class CTestLinkLabel : public CLinkLabel {
public:
    using CLinkLabel::CLinkLabel;
    // In global coordinates, as the tests fill it through mapToGlobal(). It starts far away from
    // the label, so a timer tick would end the hover unless the test first moves it inside.
    QPoint m_pointer{-1000, -1000};

protected:
    QPoint GetMessagePos() const override { return m_pointer; }
};

// Opens `target` as a click does and waits for the outcome.
int OpenAndWait(const CString& target)
{
    QObject context;
    // Stays empty until the callback runs, so "no answer yet" differs from every result code, 0
    // included.
    std::optional<int> result;
    // The lambda writes to a local by reference, so this function has to stay in the wait below
    // until the answer is there.
    CLinkLabel::OpenLink(target, SW_SHOW, &context, [&](int r) { result = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    // After a timeout the result is -1, which matches none of the outcomes the tests ask for (2,
    // 31 or above 32).
    return result.value_or(-1);
}

// Counts the paint events of a widget.
class CPaintCounter : public QObject {
public:
    // Keeps a reference, so the counted int must outlive this object. Where it is used, the int is
    // declared first and is therefore destroyed last.
    CPaintCounter(QWidget* widget, int& paints) : m_paints(paints) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        // Returning false passes the event on, so the watched widget still paints itself.
        return false;
    }

private:
    int& m_paints;
};

// Each test gets its own parent and recorder. The labels are children of m_parent and are deleted
// with it, so tests keep plain pointers and delete nothing.
class LinkLabelTest : public testing::Test {
protected:
    // A label in a dialog-like parent, placed like a template's static text.
    CTestLinkLabel* MakeLabel(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop,
                              QRect place = QRect(20, 20, 200, 16))
    {
        auto* label = new CTestLinkLabel(&m_parent);
        label->setText(text);
        label->setAlignment(align);
        label->setGeometry(place);
        return label;
    }
    QColor Colour(COLORREF c) { return ToQColor(c); }

    QWidget m_parent;
    CMessageRecorder m_messages;
};

TEST_F(LinkLabelTest, TargetAndTextFillEachOther)
{
    CLinkLabel* own = MakeLabel("https://example.org/");
    // No target was set, so Attach() takes the text as the target and as the tooltip.
    own->Attach();
    EXPECT_EQ(own->GetLinkTarget(), "https://example.org/");
    EXPECT_EQ(own->toolTip(), "https://example.org/");

    CLinkLabel* empty = MakeLabel("");
    // The reverse case: the target is set first, and Attach() shows it as the text.
    empty->SetLinkTarget("mailto:info@example.org");
    empty->Attach();
    EXPECT_EQ(empty->text(), "mailto:info@example.org");
    // The label is fitted to its text, so this width shows that the filled-in text was measured
    // and not the empty one.
    EXPECT_GT(empty->width(), 20);

    // A target set later replaces the tooltip; the text stays.
    own->SetLinkTarget("https://example.org/other");
    EXPECT_EQ(own->toolTip(), "https://example.org/other");
    EXPECT_EQ(own->text(), "https://example.org/");
    EXPECT_EQ(own->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(LinkLabelTest, UnderlineFollowsTheMode)
{
    CTestLinkLabel* label = MakeLabel("Pacterra Home Page");
    label->SetUnderlineMode(CLinkLabel::UnderlineAlways);  // before attachment: replaced by on-hover
    label->Attach();
    // Attach() puts the mode to on-hover, so a caller that wants another mode has to set it
    // afterwards, as is done further down.
    EXPECT_EQ(label->GetUnderlineMode(), CLinkLabel::UnderlineOnHover);
    EXPECT_FALSE(label->font().underline());

    MoveMouse(label, QPoint(5, 5));
    EXPECT_TRUE(label->IsOver());
    EXPECT_TRUE(label->font().underline());
    LeaveWidget(label);
    EXPECT_FALSE(label->IsOver());
    EXPECT_FALSE(label->font().underline());

    // Once attached, a new mode changes the font at once, without waiting for a mouse event.
    label->SetUnderlineMode(CLinkLabel::UnderlineAlways);
    EXPECT_TRUE(label->font().underline());
    // Entering and leaving must not take the underline away in this mode.
    MoveMouse(label, QPoint(5, 5));
    LeaveWidget(label);
    EXPECT_TRUE(label->font().underline());

    // Hover is still tracked here, and the colour depends on it; only the font is left alone.
    label->SetUnderlineMode(CLinkLabel::UnderlineNone);
    MoveMouse(label, QPoint(5, 5));
    EXPECT_TRUE(label->IsOver());
    EXPECT_FALSE(label->font().underline());
}

TEST_F(LinkLabelTest, HoverTimerEndsHoverWhenNoLeaveArrives)
{
    CTestLinkLabel* label = MakeLabel("Pacterra Home Page");
    label->Attach();
    // The pretended pointer goes inside before the hover starts. Left at its far-off start value,
    // it would make the first tick end the hover.
    label->m_pointer = label->mapToGlobal(QPoint(3, 3));
    MoveMouse(label, QPoint(3, 3));
    ASSERT_TRUE(label->IsOver());
    // While the pointer stays inside, ticks keep the hover.
    QTest::qWait(3 * CLinkLabel::kHoverTimerMs);
    EXPECT_TRUE(label->IsOver());
    EXPECT_TRUE(label->font().underline());

    // Five pixels past the right edge. No leave event is sent, so the timer is the one thing that
    // can notice.
    label->m_pointer = label->mapToGlobal(QPoint(label->width() + 5, 3));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !label->IsOver(); }, 5000));
    EXPECT_FALSE(label->font().underline());
}

// The order of precedence is hover, then visited, then the plain link colour.
TEST_F(LinkLabelTest, HoverColourWinsOverVisitedColour)
{
    CTestLinkLabel* label = MakeLabel("Pacterra Home Page");
    label->Attach();
    EXPECT_EQ(label->GetTextColour(), CLinkLabel::kLinkColour);
    label->SetVisited(true);
    EXPECT_EQ(label->GetTextColour(), CLinkLabel::kVisitedColour);
    MoveMouse(label, QPoint(3, 3));
    EXPECT_EQ(label->GetTextColour(), CLinkLabel::kHoverColour);
    // The text is really drawn in that colour, on the button face.
    const QImage picture = Picture(label);
    // A lower bound and not an exact count, since the number of pixels depends on the font in use.
    EXPECT_GT(CountColour(picture, picture.rect(), Colour(CLinkLabel::kHoverColour)), 10);
    EXPECT_EQ(CountColour(picture, picture.rect(), Colour(CLinkLabel::kVisitedColour)), 0);
    EXPECT_EQ(PixelAt(picture, 0, 0), GetSysQColor(COLOR_BTNFACE));
    // The visited state outlasts the hover, so the colour goes back to visited and not to the link
    // colour.
    LeaveWidget(label);
    EXPECT_EQ(label->GetTextColour(), CLinkLabel::kVisitedColour);
}

TEST_F(LinkLabelTest, ClickTurnsVisitedOrReportsTheFailure)
{
    CFakePrograms fake;
    fake.SetDefaultBrowser("");
    // The target holds ? and &, which a shell or a menu-style mnemonic would treat specially. The
    // opener must get it unchanged, as one argument.
    CTestLinkLabel* label = MakeLabel("https://example.org/a?b=1&c=2");
    label->Attach();

    // A real click through the window: the label, not its dialog, takes the press and the release.
    m_parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    // Although the click was inside the label, it is out of the hover state straight afterwards,
    // before the outcome is known.
    EXPECT_FALSE(label->IsOver());
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->IsVisited(); }, 10000));
    EXPECT_EQ(fake.Args("xdg-open"), QStringList{"https://example.org/a?b=1&c=2"});
    EXPECT_TRUE(m_messages.m_texts.empty());

    // The opener now ends with 3, which is reported as "no application associated". The failure
    // also takes back the visited mark that the first click had set.
    fake.SetOpener(3);
    Click(label, QPoint(4, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_messages.m_texts.empty(); }, 10000));
    EXPECT_FALSE(label->IsVisited());
    EXPECT_EQ(label->GetTextColour(), CLinkLabel::kLinkColour);
    ASSERT_EQ(m_messages.m_texts.size(), 1u);
    EXPECT_EQ(m_messages.m_texts[0],
              "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
    EXPECT_EQ(m_messages.m_types[0], MB_ICONEXCLAMATION);

    // A press that ends outside the label is no click.
    fake.Forget("xdg-open");
    SendMouse(label, QEvent::MouseButtonPress, QPoint(4, 4), Qt::LeftButton, Qt::LeftButton);
    // The release goes to the label itself but lies at x = -20, so it is the position that
    // decides.
    SendMouse(label, QEvent::MouseButtonRelease, QPoint(-20, 4), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(fake.Ran("xdg-open"));
}

TEST_F(LinkLabelTest, FitToTextKeepsTheAlignedEdge)
{
    const QRect place(40, 30, 200, 30);
    const struct { Qt::Alignment align; const char* kept; } cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, "left"},
        {Qt::AlignHCenter | Qt::AlignTop, "centre"},
        {Qt::AlignRight | Qt::AlignTop, "right"},
        {Qt::AlignLeft | Qt::AlignVCenter, "middle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        CTestLinkLabel* label = MakeLabel("Pacterra Mail", c.align, place);
        label->Attach();
        // The size is measured with an underlined font even though the label is not underlined
        // yet, so the underline that hovering adds has its room already.
        QFont underlined = label->font();
        underlined.setUnderline(true);
        const QFontMetrics metrics(underlined);
        EXPECT_EQ(label->width(), metrics.horizontalAdvance("Pacterra Mail"));
        EXPECT_EQ(label->height(), metrics.height());
        const QRect r = label->geometry();
        // Half a pixel can be lost in centring: a text 81 wide in 200 leaves 119, which does not
        // halve evenly. Hence the tolerance of 1.
        if (c.align & Qt::AlignHCenter)
            EXPECT_NEAR(r.left() + r.width() / 2.0, place.left() + place.width() / 2.0, 1.0);
        else if (c.align & Qt::AlignRight)
            EXPECT_EQ(r.left() + r.width(), place.left() + place.width());
        else
            EXPECT_EQ(r.left(), place.left());
        // Checked apart from the horizontal flags, because each case carries one of both kinds.
        if (c.align & Qt::AlignVCenter)
            EXPECT_NEAR(r.top() + r.height() / 2.0, place.top() + place.height() / 2.0, 1.0);
        else
            EXPECT_EQ(r.top(), place.top());
    }

    // A frame around the text is kept outside the measured text.
    CTestLinkLabel* framed = MakeLabel("Pacterra Mail", Qt::AlignLeft | Qt::AlignTop, place);
    // The frame has to be there before Attach(), which does the measuring.
    framed->setFrameStyle(QFrame::Box | QFrame::Plain);
    framed->setLineWidth(2);
    framed->Attach();
    EXPECT_EQ(framed->contentsRect().width(), QFontMetrics(framed->font()).horizontalAdvance("Pacterra Mail"));
    // The 4 is the 2 pixel line, once on the left and once on the right.
    EXPECT_EQ(framed->width(), framed->contentsRect().width() + 4);
}

TEST_F(LinkLabelTest, AClickReturnsAtOnceAndTheOutcomeFollows)
{
    CFakePrograms fake;
    // A copy of the current settings in which only the opener and its waiting time change; the
    // others stay as they are.
    CShellPrograms programs = GetShellPrograms();
    // The opener fails once the test lets it (bounded at 20 s); then the browser query is held the same way.
    const QString opener = fake.Path("opener-go");
    const QString query = fake.Path("query-go");
    // Polls for the file named by %1. The 400 rounds of 0.05 s make up the 20 s bound, so the
    // script ends by itself even if the test fails before creating the file.
    const QString hold = QStringLiteral("i=0\nwhile [ ! -e '%1' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n");
    programs.opener = fake.WriteRecorder("held-opener", hold.arg(opener) + "exit 3");
    // Longer than the 20 s the script can last, so the script's end and not this limit decides.
    programs.openerWaitMs = 30000;
    SetShellPrograms(programs);
    fake.WriteScript("xdg-mime", hold.arg(query) + "echo fake-browser.desktop\n");
    const QString browser = fake.WriteRecorder("browser", "exit 0");
    fake.WriteDesktopEntry("fake-browser.desktop", browser + " %u");

    CTestLinkLabel* label = MakeLabel("https://example.org/");
    label->Attach();
    m_parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
    int paints = 0;
    CPaintCounter counter(label, paints);
    Click(label, QPoint(4, 4));
    EXPECT_EQ(fake.Args("held-opener"), QStringList{"https://example.org/"});
    EXPECT_FALSE(label->IsVisited());

    // While the opener and then the browser query run, the label still paints and nothing is decided.
    for (const QString& go : {opener, query}) {
        SCOPED_TRACE(go.toStdString());
        paints = 0;
        label->update();
        // A paint event gets through only while the event loop is running, so this would time out
        // if the click blocked on the held program.
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 5000));
        EXPECT_FALSE(label->IsVisited());
        EXPECT_TRUE(m_messages.m_texts.empty());
        EXPECT_FALSE(fake.Ran("browser"));
        // Creating the file releases the held script. In the first round the opener then ends with
        // 3 and the browser query starts; in the second the query gives its answer.
        QFile(go).open(QIODevice::WriteOnly);
        // Time for about four polls of the script, so the next stage is reached before the checks
        // run again.
        QTest::qWait(200);
    }
    // The opener failed, but the browser started, and that is enough for visited and for no
    // message.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->IsVisited(); }, 10000));
    EXPECT_EQ(fake.Args("browser"), QStringList{"https://example.org/"});
    EXPECT_TRUE(m_messages.m_texts.empty());
}

TEST_F(LinkLabelTest, OpenLinkFallsBackToTheDefaultBrowser)
{
    CFakePrograms fake;
    fake.SetOpener(3);
    fake.SetDefaultBrowser("fake-browser.desktop");
    const QString browser = fake.WriteRecorder("browser", "exit 0");
    // The space and the quote must not split the argument or end it early.
    const char* target = "https://example.org/a b\"c";
    // In the Exec line %u, "%U", %f and %F are each replaced by the target, and whatever follows
    // it is dropped. Without such a code the target is added at the end. %i vanishes, %c becomes
    // empty here, and %% gives one percent sign.
    const struct { QString exec; QStringList args; } cases[] = {
        {browser + " %u", {target}},
        {browser + " \"%U\"", {target}},
        {browser + " --new-window", {"--new-window", target}},
        {browser + " --url=%f --dropped-after-the-code", {QString("--url=") + target}},
        {browser + " %i --name=%c 100%% %F", {"--name=", "100%", target}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec.toStdString());
        fake.WriteDesktopEntry("fake-browser.desktop", c.exec);
        // Clears the record, so arguments from the previous case cannot satisfy this one.
        fake.Forget("browser");
        // As with ShellExecute, values above 32 mean success.
        EXPECT_GT(OpenAndWait(target), 32);
        EXPECT_EQ(fake.Args("browser"), c.args);
    }

    // The opener's own verdict when no browser helps: file not found, or no association.
    fake.SetOpener(2);
    fake.SetDefaultBrowser("");
    EXPECT_EQ(OpenAndWait(target), 2);
    // Exit code 2 came through as 2, while 4 turns into 31, the "no association" code.
    fake.SetOpener(4);
    EXPECT_EQ(OpenAndWait(target), 31);

    // The browser's start is what counts once the fallback runs.
    fake.SetDefaultBrowser("fake-browser.desktop");
    fake.WriteDesktopEntry("fake-browser.desktop", fake.Path("missing-browser") + " %u");
    // The opener still ends with 4, which alone would give 31. The 2 therefore comes from the
    // browser program that was not found.
    EXPECT_EQ(OpenAndWait(target), 2);

    // A command that would not fit the command buffer is refused, not cut.
    fake.WriteDesktopEntry("fake-browser.desktop", browser + " %u");
    fake.Forget("browser");
    // 20 characters of address and 520 of filler make 540.
    const std::string longTarget = "https://example.org/" + std::string(520, 'x');
    EXPECT_EQ(OpenAndWait(longTarget.c_str()), 31);
    EXPECT_FALSE(fake.Ran("browser"));
}

TEST_F(LinkLabelTest, ReportOpenErrorTexts)
{
    // Codes without a text of their own, such as 1 and -7, are reported by number.
    const struct { int code; const char* text; } cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {26, "A sharing violation occurred. "},
        {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {1, "Unknown Error (1) occurred."},
        {-7, "Unknown Error (-7) occurred."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        m_messages.m_texts.clear();
        CLinkLabel::ReportOpenError(c.code);
        ASSERT_EQ(m_messages.m_texts.size(), 1u);
        EXPECT_EQ(m_messages.m_texts[0], CString("Unable to open hyperlink:\n\n") + c.text);
        // Only m_texts is cleared between the cases, so the last entry of m_types is the one that
        // belongs to this case.
        EXPECT_EQ(m_messages.m_types.back(), MB_ICONEXCLAMATION);
    }
}

} // namespace
