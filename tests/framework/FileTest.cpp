// Writing a file whole or not at all, and opening a file to read without ever blocking.
#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "framework/AtomicFile.h"
#include "framework/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
std::string bytes(const QString& path)
{
    return path.toStdString();
}

class FileTest : public ::testing::Test {
protected:
    // Hidden and System matter here: a leftover temporary file with a dotted name would be listed,
    // and so are named pipes. The default sorting is by name, which lets the tests compare whole
    // lists.
    QStringList Entries() const { return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Each test gets its own fixture object and so its own empty folder, removed with its contents
    // when the fixture is destroyed.
    QTemporaryDir m_dir;
};
}

TEST_F(FileTest, CommitReplacesTheFileAndKeepsItsPermissions)
{
    const QString path = Path("a.cap");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    // Set explicitly because the mode given at creation depends on the umask. Neither 0600 nor
    // 0644, common results for a new file, would pass for 0640 below.
    ASSERT_EQ(chmod(bytes(path).c_str(), 0640), 0);

    CAtomicFile file(bytes(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
    EXPECT_EQ(file.write("new contents"), 12);
    EXPECT_EQ(readFile(path), "old"); // nothing shows before the commit
    // The old file and the one being written, which sits in the same folder until the commit
    // leaves a single entry.
    EXPECT_EQ(Entries().size(), 2);
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    EXPECT_EQ(readFile(path), "new contents");
    EXPECT_EQ(Entries(), QStringList{"a.cap"});
    struct stat st {};
    ASSERT_EQ(stat(bytes(path).c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions with the setuid,
    // setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Through a symbolic link, the file it names is replaced and the link stays.
    ASSERT_TRUE(QFile::link(path, Path("link.cap")));
    CAtomicFile linked(bytes(Path("link.cap")));
    ASSERT_TRUE(linked.open(QIODevice::WriteOnly));
    linked.write("through the link");
    ASSERT_TRUE(linked.commit());
    EXPECT_EQ(readFile(path), "through the link");
    // Reading the target alone would not be enough: a commit that replaced the link itself would
    // leave a regular file under this name.
    EXPECT_TRUE(QFileInfo(Path("link.cap")).isSymLink());
}

TEST_F(FileTest, UncommittedOrFailedWritesLeaveTheOldFile)
{
    const QString path = Path("a.cap");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    {
        CAtomicFile dropped(bytes(path)); // destroyed without a commit
        ASSERT_TRUE(dropped.open(QIODevice::WriteOnly));
        dropped.write("lost");
    }
    {
        CAtomicFile closed(bytes(path));
        ASSERT_TRUE(closed.open(QIODevice::WriteOnly));
        closed.write("lost");
        closed.close();
        // Closing early gives the write up: the later commit reports failure, and the checks below
        // find the old contents and no second file.
        EXPECT_FALSE(closed.commit());
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(Entries(), QStringList{"a.cap"});

    // Past a file-size limit every write fails as on a full disk; the failure sticks until the commit.
    const auto child = FileSizeLimit::InChild(100, [&](int report) {
        // The outcome leaves the lambda as a return code and a reported text: 3 if the open
        // failed, 1 if one of the conditions did not hold, 0 if all held.
        CAtomicFile file(bytes(path));
        if (!file.open(QIODevice::WriteOnly))
            return 3;
        const QByteArray block(64, 'x');
        const bool first = file.write(block) == 64;
        // The first 64 bytes fit under the limit of 100. These would make 128, so at most 36 of
        // them can be written and the call must not return 64.
        const bool second = file.write(block) == 64; // crosses the limit: partly written, then refused
        const bool third = file.write("y", 1) == 1;  // would fit, but the file is already lost
        FileSizeLimit::Report(report, file.errorString().toStdString());
        // The commit is tried last, and only once the earlier conditions hold, so it is asked of a
        // file already known to have failed.
        return first && !second && !third && file.failed() && !file.commit() ? 0 : 1;
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.report, "File too large");
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(Entries(), QStringList{"a.cap"});
}

TEST_F(FileTest, RefusesWhatIsNotARegularFileOrCannotBeCreated)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    ASSERT_EQ(mkfifo(bytes(Path("pipe")).c_str(), 0600), 0);
    // The first three exist but must not be replaced by a regular file. The last has no parent
    // folder, so nothing can be created there and the system's own error text is expected.
    struct Case { std::string path; const char* reason; } cases[] = {
        {bytes(Path("folder")), "not a regular file"},
        {bytes(Path("pipe")), "not a regular file"},
        {"/dev/null", "not a regular file"},
        {bytes(Path("missing/a.cap")), "No such file or directory"},
    };
    for (const Case& c : cases) {
        CAtomicFile file(c.path);
        EXPECT_FALSE(file.open(QIODevice::WriteOnly)) << c.path;
        EXPECT_EQ(file.errorString().toStdString(), c.reason) << c.path;
    }
    // A refused open leaves nothing behind, and the folder and the pipe are still there.
    EXPECT_EQ(Entries(), (QStringList{"folder", "pipe"}));
}

TEST_F(FileTest, OpeningToReadRefusesAtOnceWhatIsNotARegularFile)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    ASSERT_EQ(mkfifo(bytes(Path("pipe")).c_str(), 0600), 0); // no writer: a blocking open would hang here
    QFile plain(Path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly) && plain.write("abc") == 3);
    plain.close();
    // An empty reason marks the one case that must open; the loop derives the expected result from
    // it.
    struct Case { std::string path; const char* reason; } cases[] = {
        {bytes(Path("folder")), "is a folder, not a file"},
        {bytes(Path("pipe")), "is a named pipe, not a file"},
        {"/dev/zero", "is a character device, not a file"},
        {bytes(Path("missing")), "No such file or directory"},
        {bytes(Path("plain")), ""},
    };
    for (const Case& c : cases) {
        QFile file;
        QString reason;
        const bool opened = OpenRegularFile(c.path, file, reason);
        EXPECT_EQ(opened, *c.reason == 0) << c.path;
        // Compared on success too, so a successful open has to leave the reason empty.
        EXPECT_EQ(reason.toStdString(), c.reason) << c.path;
        if (opened) {
            EXPECT_EQ(file.readAll(), "abc");
        }
    }
}
