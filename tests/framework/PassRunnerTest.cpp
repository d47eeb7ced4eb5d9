// CPassRunner: a pass runs off the window's thread with its progress in view, its end arrives on the window's
// thread, a stop is heard, and a new start replaces a running pass without a word from the old one.
#include "framework/PassRunner.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace {
// Counts up to `count`, or until stopped, a little at a time.
CPassRunner::Work CountTo(int count, std::atomic<bool>* release = nullptr)
{
    return [count, release](const std::atomic<bool>& stop, std::atomic<int>& done) {
        while (done < count && !stop) {
            if (release && !*release) {
                QThread::msleep(1);
                continue;
            }
            ++done;
        }
        return done >= count;
    };
}

struct Ends {
    std::vector<bool> complete;
    std::vector<bool> onOwnerThread;
};

void Record(CPassRunner& runner, Ends& ends)
{
    QObject::connect(&runner, &CPassRunner::finished, &runner, [&ends](bool complete) {
        ends.complete.push_back(complete);
        ends.onOwnerThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    });
}

bool WaitForEnd(const CPassRunner& runner)
{
    return QTest::qWaitFor([&runner] { return !runner.IsRunning(); }, 30'000);
}
}

TEST(PassRunnerTest, RunsOffThreadAndDeliversItsEndOnTheOwnersThread)
{
    CPassRunner runner;
    Ends ends;
    Record(runner, ends);
    std::atomic<bool> release{false};
    runner.Start(CountTo(1000, &release), 10);
    EXPECT_TRUE(runner.IsRunning());
    EXPECT_EQ(runner.GetDone(), 10); // progress starts where the caller said
    release = true;
    ASSERT_TRUE(WaitForEnd(runner));
    EXPECT_EQ(runner.GetDone(), 1000);
    EXPECT_EQ(ends.complete, std::vector<bool>{true});
    EXPECT_EQ(ends.onOwnerThread, std::vector<bool>{true});
}

TEST(PassRunnerTest, StopsOnRequest)
{
    // Cancel: the pass hears it and its end says it did not complete.
    CPassRunner runner;
    Ends ends;
    Record(runner, ends);
    std::atomic<bool> release{false};
    runner.Start(CountTo(1000, &release));
    runner.RequestStop();
    ASSERT_TRUE(WaitForEnd(runner));
    EXPECT_EQ(ends.complete, std::vector<bool>{false});

    // Stop: waits for the thread, and no word comes for it even once the events are processed.
    runner.Start(CountTo(1000, &release));
    runner.Stop();
    EXPECT_FALSE(runner.IsRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(ends.complete, std::vector<bool>{false});
}

TEST(PassRunnerTest, AStartWhileRunningReplacesThePass)
{
    CPassRunner runner;
    Ends ends;
    Record(runner, ends);
    std::atomic<bool> never{false};
    runner.Start(CountTo(1000, &never)); // would wait for ever unless stopped
    runner.Start(CountTo(500));
    ASSERT_TRUE(WaitForEnd(runner));
    QCoreApplication::processEvents();
    EXPECT_EQ(ends.complete, std::vector<bool>{true});
    EXPECT_EQ(runner.GetDone(), 500);
}

TEST(PassRunnerTest, WaitTakesTheResultAndTheEndStillComes)
{
    CPassRunner runner;
    Ends ends;
    Record(runner, ends);
    runner.Start(CountTo(100000));
    EXPECT_TRUE(runner.Wait());
    EXPECT_EQ(runner.GetDone(), 100000);
    ASSERT_TRUE(WaitForEnd(runner));
    EXPECT_EQ(ends.complete, std::vector<bool>{true});
}
