/*
 * Runs the shell functions that open a target, start a program and find the default browser, with
 * fake programs in place of the real ones that record the arguments they get. Opening and the
 * browser query answer through a callback tied to a context object, so two helpers run the event
 * loop until the callback has fired and hand its value back. Tests that need another opener or a
 * shorter wait copy the current program settings, change the copy and set it before the call.
 */
#include "framework/ui/Shell.h"

#include "FakePrograms.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace {
CStringArray Args(std::initializer_list<const char*> items)
{
    CStringArray args;
    for (const char* item : items)
        args.Add(item);
    return args;
}

// Opens `target` and waits for the answer, which never comes before the event loop runs.
int Open(const CString& target)
{
    // Dies with this call, so an answer that comes after the timeout finds no context and cannot
    // write to a `result` that is gone.
    QObject context;
    std::optional<int> result;
    ShellExecuteOpen(target, SW_SHOW, &context, [&](int r) { result = r; });
    EXPECT_FALSE(result) << "answered at once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    // No answer within 10 s gives -1, after the expectation above has recorded the failure.
    return result.value_or(-1);
}

// Asks for the default browser's Exec line and waits for the answer.
bool QueryBrowser(CString& exec)
{
    QObject context;
    std::optional<bool> found;
    // On failure `exec` keeps the caller's text, which the refusal tests compare with.
    QueryDefaultBrowserExec(&context, [&](bool ok, const CString& line) {
        found = ok;
        if (ok)
            exec = line;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 10000));
    return found.value_or(false);
}
}

TEST(ShellExecuteOpenTest, OpenerExitCodesMapToShellResults)
{
    CFakePrograms fake;
    // Of the failing codes tried here only 2 is told apart, as a missing file; 1, 3 and 4 all
    // count as no association.
    const struct { int exitCode; int result; } cases[] = {
        {0, SHELL_SUCCESS}, {1, SE_ERR_NOASSOC}, {2, SE_ERR_FNF}, {3, SE_ERR_NOASSOC}, {4, SE_ERR_NOASSOC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        fake.SetOpener(c.exitCode);
        EXPECT_EQ(Open("https://example.org/a b"), c.result);
        EXPECT_EQ(fake.Args("xdg-open"), QStringList{"https://example.org/a b"});
    }
}

TEST(ShellExecuteOpenTest, MissingOpenerIsNoAssociationAndLingeringOpenerIsSuccess)
{
    CFakePrograms fake;
    CShellPrograms programs = GetShellPrograms();
    // Nothing has created this file, so the opener cannot start at all; that gives the same result
    // as its exit code 3.
    programs.opener = fake.Path("no-such-opener");
    SetShellPrograms(programs);
    EXPECT_EQ(Open("mailto:info@example.org"), SE_ERR_NOASSOC);

    // An opener that waits for the program it started has not failed.
    programs.opener = fake.WriteRecorder("slow-opener", "exec >/dev/null 2>&1\nsleep 5");
    // The script sleeps for 5 s but is watched for only 200 ms; still running by then counts as
    // success.
    programs.openerWaitMs = 200;
    SetShellPrograms(programs);
    EXPECT_EQ(Open("mailto:info@example.org"), SHELL_SUCCESS);
    EXPECT_EQ(fake.Args("slow-opener"), QStringList{"mailto:info@example.org"});
}

TEST(ShellExecuteOpenTest, NeverWaitsForTheOpenerAndAnswersOnlyALivingContext)
{
    CFakePrograms fake;
    CShellPrograms programs = GetShellPrograms();
    // The opener ends with "file not found" once the test lets it (bounded at 20 s).
    const QString go = fake.Path("go");
    programs.opener = fake.WriteRecorder(
        "held-opener", QStringLiteral("i=0\nwhile [ ! -e '%1' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\nexit 2").arg(go));
    // Longer than the script's bound of 400 rounds of 0.05 s, so the answer comes from its exit
    // code and not from this wait running out.
    programs.openerWaitMs = 30000;
    SetShellPrograms(programs);

    std::optional<int> result;
    auto context = std::make_unique<QObject>();
    ShellExecuteOpen("https://example.org/", SW_SHOW, context.get(), [&](int r) { result = r; });
    EXPECT_EQ(fake.Args("held-opener"), QStringList{"https://example.org/"});
    // The event loop runs while the opener is held, so an early answer would be delivered and
    // noticed.
    QTest::qWait(200);
    EXPECT_FALSE(result) << "answered while the opener still runs";
    // Creating the file releases the script, whose exit code 2 becomes SE_ERR_FNF.
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(*result, SE_ERR_FNF);

    // A context that goes before the verdict hears nothing.
    QFile::remove(go);
    fake.Forget("held-opener");
    result.reset();
    ShellExecuteOpen("https://example.org/", SW_SHOW, context.get(), [&](int r) { result = r; });
    EXPECT_EQ(fake.Args("held-opener"), QStringList{"https://example.org/"});
    // The opener is running by now and still held, so the context is certain to go before the
    // verdict.
    context.reset();
    QFile(go).open(QIODevice::WriteOnly);
    // Six of the script's 50 ms polls fit in here, time enough for it to see the file and end.
    QTest::qWait(300);
    EXPECT_FALSE(result);
}

TEST(ShellExecuteOpenTest, LocalPathsAreCheckedBeforeTheOpenerRuns)
{
    CFakePrograms fake;
    // A missing path, an empty target and a file URL to a missing file are refused without
    // starting the opener. Even so the answer comes through the event loop, since Open rejects one
    // given at once.
    EXPECT_EQ(Open(fake.Path("missing.cap").toLocal8Bit().constData()), SE_ERR_FNF);
    EXPECT_EQ(Open(""), SE_ERR_FNF);
    EXPECT_EQ(Open(("file://" + fake.Path("missing.cap")).toLocal8Bit().constData()), SE_ERR_FNF);
    EXPECT_FALSE(fake.Ran("xdg-open"));

    // A shell would split or interpret the blanks, the semicolon and the quotes; the path must
    // arrive whole.
    const QString existing = fake.Path("with blank; and 'quote'.cap");
    QFile(existing).open(QIODevice::WriteOnly);
    EXPECT_EQ(Open(existing.toLocal8Bit().constData()), SHELL_SUCCESS);
    EXPECT_EQ(fake.Args("xdg-open"), QStringList{existing});

    // A relative path starting with a dash reaches the opener as a path, not as an option.
    const QString before = QDir::currentPath();
    // The relative target is looked up in the working directory, which belongs to the whole
    // process and is therefore put back right after the call.
    QDir::setCurrent(fake.Path(""));
    QFile(fake.Path("-v")).open(QIODevice::WriteOnly);
    EXPECT_EQ(Open("-v"), SHELL_SUCCESS);
    QDir::setCurrent(before);
    EXPECT_EQ(fake.Args("xdg-open"), QStringList{"./-v"});
}

TEST(ShellExecuteOpenTest, TargetIsOneArgumentAndNeverACommand)
{
    CFakePrograms fake;
    // Read by a shell, the double quote would end a quoted string and the two substitutions would
    // run even inside quotes, each leaving a file behind.
    const char* target = "http://example.org/\"; touch pwned; echo \"$(touch pwned2)`touch pwned3`";
    EXPECT_EQ(Open(target), SHELL_SUCCESS);
    EXPECT_EQ(fake.Args("xdg-open"), QStringList{QString::fromLatin1(target)});
    EXPECT_FALSE(QFile::exists(fake.Path("pwned")));
    EXPECT_FALSE(QFile::exists("pwned2"));
}

TEST(WinExecTest, StartsFromAnArgumentListAndMapsStartFailures)
{
    CFakePrograms fake;
    const QString program = fake.WriteRecorder("installer", "exit 0");
    const QByteArray path = program.toLocal8Bit();
    // As in Win32, a result above 31 means that the program started; smaller values are errors.
    EXPECT_GT(WinExec(Args({path.constData(), "a b", "\"c\"", "$(touch pwned)"}), SW_SHOWDEFAULT), 31);
    EXPECT_EQ(fake.Args("installer"), (QStringList{"a b", "\"c\"", "$(touch pwned)"}));
    EXPECT_FALSE(QFile::exists(fake.Path("pwned")));

    EXPECT_EQ(WinExec(Args({fake.Path("absent.exe").toLocal8Bit().constData()}), SW_SHOWDEFAULT), SE_ERR_FNF);
    EXPECT_EQ(WinExec(Args({"no-such-program-anywhere"}), SW_SHOWDEFAULT), SE_ERR_FNF);
    EXPECT_EQ(WinExec(CStringArray(), SW_SHOWDEFAULT), SE_ERR_FNF);
    // The installer is a regular file, so a path below it has a folder part that is no folder:
    // path not found, not file not found.
    EXPECT_EQ(WinExec(Args({(program + "/below").toLocal8Bit().constData()}), SW_SHOWDEFAULT), SE_ERR_PNF);
    // A newly created file has no execute permission, so it is found but may not be started.
    QFile plain(fake.Path("plain.txt"));
    plain.open(QIODevice::WriteOnly);
    plain.close();
    EXPECT_EQ(WinExec(Args({fake.Path("plain.txt").toLocal8Bit().constData()}), SW_SHOWDEFAULT), SE_ERR_ACCESSDENIED);
}

TEST(DefaultBrowserTest, ExecLineComesFromTheDefaultDesktopEntry)
{
    CFakePrograms fake;
    fake.SetDefaultBrowser("fake-browser.desktop");
    // In a desktop entry `\s` stands for a blank, so the expected line holds a real one, while
    // `%u` stays as it is.
    fake.WriteDesktopEntry("fake-browser.desktop", R"(/opt/fake\sbrowser --new-window %u)");
    CString exec = "unchanged";
    ASSERT_TRUE(QueryBrowser(exec));
    EXPECT_EQ(exec, "/opt/fake browser --new-window %u");

    // No default, an id that climbs out of the folder, a missing entry or an over-long line: nothing.
    const char* refused[] = {"", "../fake-browser.desktop", "other.desktop"};
    for (const char* id : refused) {
        SCOPED_TRACE(id);
        fake.SetDefaultBrowser(id);
        exec = "unchanged";
        EXPECT_FALSE(QueryBrowser(exec));
        EXPECT_EQ(exec, "unchanged");
    }
    fake.SetDefaultBrowser("fake-browser.desktop");
    // Makes a line of 8 + 250 + 3 = 261 characters, which is refused rather than cut.
    fake.WriteDesktopEntry("fake-browser.desktop", "browser " + QString(250, 'x') + " %u");
    EXPECT_FALSE(QueryBrowser(exec));
    EXPECT_EQ(exec, "unchanged");
}

TEST(DefaultBrowserTest, AQueryThatHangsIsGivenUpWhileTheWindowKeepsGoing)
{
    CFakePrograms fake;
    fake.WriteScript("xdg-mime", "exec >/dev/null 2>&1\nsleep 20\necho fake-browser.desktop\n");
    CShellPrograms programs = GetShellPrograms();
    // The same wait bounds the browser query: it is given up after 500 ms, long before the
    // script's 20 s are over.
    programs.openerWaitMs = 500;
    SetShellPrograms(programs);
    // Timers keep firing while the query runs: nothing waits for it.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    CString exec = "unchanged";
    EXPECT_FALSE(QueryBrowser(exec));
    EXPECT_EQ(exec, "unchanged");
    // A 20 ms timer can fire about 25 times in 500 ms; asking for five leaves room for a slow
    // machine.
    EXPECT_GE(ticks, 5);
}

TEST(DefaultBrowserTest, ExecLinesSplitIntoArguments)
{
    // Runs of blanks separate arguments. Quotes keep blanks and may open in mid-word, so `--x="1
    // 2"` becomes `--x=1 2`, and an empty pair gives an empty argument. An unclosed quote fails
    // and leaves no arguments, not even the complete `open` before it.
    const struct { const char* exec; QStringList args; bool ok; } cases[] = {
        {"firefox %u", {"firefox", "%u"}, true},
        {"  a   b  ", {"a", "b"}, true},
        {R"("/opt/my browser/run" --x="1 2" %U)", {"/opt/my browser/run", "--x=1 2", "%U"}, true},
        {R"("a \"q\" \$ \\ \` z")", {R"(a "q" $ \ ` z)"}, true},
        {R"("" b)", {"", "b"}, true},
        {R"(open "unclosed)", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        CStringArray args;
        EXPECT_EQ(SplitExecLine(c.exec, args), c.ok);
        QStringList got;
        for (const CString& arg : args)
            got << QString::fromLocal8Bit(arg.GetString());
        EXPECT_EQ(got, c.args);
    }
}
