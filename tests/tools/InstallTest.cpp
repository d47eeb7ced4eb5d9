// `cmake --install` of this build into a temporary prefix: the layout, the desktop entry, the file type as
// the desktop sees it (through a temporary XDG_DATA_HOME), and the capture rights.
#include "../capture/TestNetwork.h"
#include "app/PacterraDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>

#include <memory>

namespace {
constexpr int kGenerous = 120000; // ms

struct Outcome {
    int status; // -1: did not start or did not end
    QString out;
    QString err;
};

Outcome Exec(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(kGenerous) || process.exitStatus() != QProcess::NormalExit)
        return {-1, process.readAllStandardOutput(), process.readAllStandardError() + process.errorString()};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Installs this build under `prefix`; empty on success, else what went wrong.
QString Install(const QString& prefix)
{
    const Outcome result = Exec(PACTERRA_CMAKE, {"--install", PACTERRA_BINARY_DIR, "--prefix", prefix});
    return result.status == 0 ? QString() : result.out + result.err;
}
}

// One installation shared by the tests that only look at it.
class Installation : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_root = std::make_unique<QTemporaryDir>();
        s_error = s_root->isValid() ? Install(s_root->filePath("prefix")) : QStringLiteral("no temporary folder");
    }
    static void TearDownTestSuite() { s_root.reset(); }

    void SetUp() override { ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString(); }

    static QString Prefix(const QString& path) { return s_root->filePath("prefix/" + path); }

    // The desktop's view of files with only our prefix's data added: GNOME's file information (gio), as
    // `xdg-mime` uses it there.
    // `ourDataLast`: the prefix comes after the system's data, where a tie between the two "*.cap" types
    // goes to the system's, so that only our signature can claim our files.
    static QProcessEnvironment DesktopEnvironment(bool ourDataLast = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (ourDataLast) {
            env.insert("XDG_DATA_HOME", s_root->filePath("empty"));
            env.insert("XDG_DATA_DIRS", "/usr/local/share:/usr/share:" + Prefix("share"));
        } else {
            env.insert("XDG_DATA_HOME", Prefix("share"));
            env.insert("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
        }
        env.insert("XDG_CURRENT_DESKTOP", "GNOME");
        env.insert("XDG_CONFIG_HOME", s_root->filePath("config"));
        return env;
    }

    static std::unique_ptr<QTemporaryDir> s_root;
    static QString s_error;
};
std::unique_ptr<QTemporaryDir> Installation::s_root;
QString Installation::s_error;

TEST_F(Installation, LaysOutAStandardPrefix)
{
    for (const char* program : {"bin/pacterra", "bin/pacterra-dump", "bin/pacterra-capture",
                                "libexec/pacterra/grant-capture-rights"}) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(QFileInfo(Prefix(program)).isExecutable());
    }
    for (const char* file : {"share/applications/pacterra.desktop", "share/mime/packages/pacterra-document.xml",
                             "share/doc/pacterra/README.md", "share/doc/pacterra/THIRD-PARTY-NOTICES",
                             "share/doc/pacterra/licenses/LGPL-3", "share/doc/pacterra/licenses/GPL-3"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(QFileInfo(Prefix(file)).isFile());
    }
    EXPECT_TRUE(ReadText(Prefix("share/doc/pacterra/THIRD-PARTY-NOTICES")).contains("libpcap"));
    // The manual, once there is one in the sources.
    if (QFileInfo::exists(PACTERRA_SOURCE_DIR "/res/analyser/help/index.html")) {
        EXPECT_TRUE(QFileInfo(Prefix("share/pacterra/help/index.html")).isFile());
    }

    // The icon at every size, each drawn at that size and not empty.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage image(Prefix(QStringLiteral("share/icons/hicolor/%1x%1/apps/pacterra.png").arg(size)));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corners are transparent";
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }

    // The installed tool runs from its new place.
    const Outcome help = Exec(Prefix("bin/pacterra-dump"), {"--help"});
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains("--capture DEVICE -w OUT"));
}

TEST_F(Installation, DesktopEntryIsValidAndOpensAndPrintsCaptures)
{
    const QString entry = Prefix("share/applications/pacterra.desktop");
    const Outcome validation = Exec("desktop-file-validate", {entry});
    EXPECT_EQ(validation.status, 0) << validation.err.toStdString();
    EXPECT_EQ(validation.out + validation.err, "");

    const QStringList lines = ReadText(entry).split('\n');
    // "Open with" is offered for pcap and pcapng files too.
    for (const char* line : {"Exec=pacterra %f",
                             "MimeType=application/x-pacterra-document;application/vnd.tcpdump.pcap;application/x-pcapng;",
                             "Icon=pacterra",
                             "Actions=Print;", "[Desktop Action Print]", "Exec=pacterra -p %f"}) {
        EXPECT_TRUE(lines.contains(line)) << line;
    }

    // With the desktop's cache of entries built, the entry is the default for our file type.
    ASSERT_EQ(Exec("update-desktop-database", {Prefix("share/applications")}).status, 0);
    const Outcome application = Exec("xdg-mime", {"query", "default", "application/x-pacterra-document"},
                                     DesktopEnvironment());
    EXPECT_EQ(application.out.trimmed(), "pacterra.desktop") << application.err.toStdString();
    // The entry claims no default for the other tools' types: the install writes no association list.
    EXPECT_TRUE(QDir(Prefix("share/applications")).entryList({"*.list"}, QDir::Files).filter("mimeapps").isEmpty());
}

TEST_F(Installation, CaptureFilesAreOursAndOtherCapFilesAreNot)
{
    const Outcome update = Exec("update-mime-database", {Prefix("share/mime")});
    ASSERT_EQ(update.status, 0) << update.err.toStdString();
    EXPECT_TRUE(ReadText(Prefix("share/mime/application/x-pacterra-document.xml")).contains("Pacter Document"));

    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    // Ours, small: the record count takes two bytes.
    CPacterraDoc small;
    small.AddPacket(1, nullptr, 0, "10:00:00,000 ");
    ASSERT_TRUE(small.OnSaveDocument(files.filePath("small.cap").toStdString()));
    // Ours, with 65535 records and more: the count takes six bytes.
    CPacterraDoc large;
    for (int i = 1; i <= 0x10000; ++i)
        large.AddPacket(i, nullptr, 0, "10:00:00,000 ");
    ASSERT_TRUE(large.OnSaveDocument(files.filePath("large.cap").toStdString()));
    // The desktop's pcap type keeps its own files: a pcap file header, microsecond stamps, Ethernet.
    QFile pcap(files.filePath("trace.cap"));
    ASSERT_TRUE(pcap.open(QIODevice::WriteOnly));
    pcap.write(QByteArray::fromHex("d4c3b2a1020004000000000000000000ffff000001000000"));
    pcap.close();

    const struct {
        const char* file;
        const char* type;
    } cases[] = {
        {"small.cap", "application/x-pacterra-document"},
        {"large.cap", "application/x-pacterra-document"},
        {"trace.cap", "application/vnd.tcpdump.pcap"},
    };
    for (bool ourDataLast : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (ourDataLast ? ", our data last" : ", our data first"));
            const Outcome type = Exec("xdg-mime", {"query", "filetype", files.filePath(c.file)},
                                      DesktopEnvironment(ourDataLast));
            EXPECT_EQ(type.status, 0) << type.err.toStdString();
            EXPECT_EQ(type.out.trimmed(), c.type);
        }
    }
}

// The capture-rights option's script, as it runs at install time: only the capture program holds rights, and
// gives them up once its device is open; members of the group capture without root, through pacterra-dump and
// through the window's process, which hold no rights; others cannot run the capture program; without the
// rights, the capture says why.
TEST(CaptureRights, OnlyTheCaptureProgramHoldsThemAndGroupMembersCaptureWithoutRoot)
{
    REQUIRE_CAPTURE_RIGHTS();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Reachable by the unprivileged user that runs the programs below.
    ASSERT_EQ(chmod(root.path().toLocal8Bit().constData(), 0755), 0);
    const QString prefix = root.filePath("prefix");
    const QString error = Install(prefix);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The layout of an earlier version: the analyser and pacterra-dump with the rights, pacterra-dump the group's.
    for (const char* old : {"pacterra", "pacterra-dump"})
        ASSERT_EQ(Exec("setcap", {"cap_net_raw,cap_net_admin=eip", prefix + "/bin/" + old}).status, 0);
    ASSERT_EQ(chmod((prefix + "/bin/pacterra-dump").toLocal8Bit().constData(), 0754), 0);
    // A stand-in for the window's process, where the window looks for the capture program: beside it.
    const QString window = prefix + "/bin/capture_probe";
    ASSERT_TRUE(QFile::copy(PACTERRA_CAPTURE_PROBE, window));
    ASSERT_EQ(chmod(window.toLocal8Bit().constData(), 0755), 0);

    const bool groupExisted = getgrnam("pacterra") != nullptr;
    const Outcome grant = Exec(prefix + "/libexec/pacterra/grant-capture-rights", {});
    const group* pacterra = getgrnam("pacterra");
    const auto removeGroup = qScopeGuard([&] {
        if (!groupExisted && getgrnam("pacterra"))
            Exec("groupdel", {"pacterra"});
    });
    ASSERT_EQ(grant.status, 0) << grant.err.toStdString();
    ASSERT_NE(pacterra, nullptr);
    const gid_t gid = pacterra->gr_gid;

    // The capture program holds the rights; the analyser and pacterra-dump are ordinary programs.
    struct {
        const char* program;
        gid_t group;
        mode_t mode;
    } const expected[] = {
        {"pacterra-capture", gid, 0750},
        {"pacterra-dump", 0, 0755},
        {"pacterra", 0, 0755},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.program);
        struct stat info {};
        ASSERT_EQ(stat((prefix + "/bin/" + e.program).toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(info.st_gid, e.group);
        EXPECT_EQ(info.st_mode & 07777, e.mode);
    }
    // Of the whole installed tree, one file carries capabilities.
    const Outcome caps = Exec("getcap", {"-r", prefix});
    EXPECT_EQ(caps.status, 0) << caps.err.toStdString();
    EXPECT_EQ(caps.out.trimmed(), prefix + "/bin/pacterra-capture cap_net_admin,cap_net_raw=eip");

    // A copy without the rights, for the refusal below.
    const QString plain = root.filePath("plain-capture");
    ASSERT_TRUE(QFile::copy(prefix + "/bin/pacterra-capture", plain));
    ASSERT_EQ(chmod(plain.toLocal8Bit().constData(), 0755), 0);
    QDir(root.path()).mkdir("out");
    ASSERT_EQ(chmod(root.filePath("out").toLocal8Bit().constData(), 0777), 0);
    const QString out = root.filePath("out/x.cap");

    // As nobody, in the group or not.
    const auto asNobody = [](bool inGroup, gid_t group, const QString& program, const QStringList& args) {
        QStringList command{"--reuid=65534", "--regid=65534"};
        command << (inGroup ? "--groups=" + QString::number(group) : QStringLiteral("--clear-groups"));
        // Through a shell: setpriv's own exec still passes the permission check as root would.
        command << "--" << "sh" << "-c" << "exec \"$0\" \"$@\"" << program << args;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The leak checker cannot follow a program that runs with capabilities.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        QProcess* process = new QProcess;
        process->setProcessEnvironment(env);
        process->start("setpriv", command);
        return process;
    };
    CLoopbackSender sender;
    int sent = 0;
    const auto finish = [&](QProcess* process) {
        // Our datagrams keep coming until the program ends.
        const bool ended = QTest::qWaitFor([&] {
            sender.Send(sent++);
            QTest::qWait(10);
            return process->state() == QProcess::NotRunning;
        }, kGenerous);
        const Outcome outcome{ended ? process->exitCode() : -1,
                              process->readAllStandardOutput(), process->readAllStandardError()};
        process->kill();
        process->waitForFinished();
        delete process;
        return outcome;
    };

    // The capture program as a member runs it: once its stream's header is out, it holds no capability and
    // can gain none.
    QProcess* program = asNobody(true, gid, prefix + "/bin/pacterra-capture", {"--device", "lo"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return program->bytesAvailable() >= 24 || program->state() == QProcess::NotRunning; },
                                kGenerous));
    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
    QFile status(QString("/proc/%1/status").arg(program->processId()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(status.readAll());
    for (const char* line : {"CapInh:\t0000000000000000", "CapPrm:\t0000000000000000",
                             "CapEff:\t0000000000000000", "CapAmb:\t0000000000000000", "NoNewPrivs:\t1"}) {
        EXPECT_TRUE(text.contains(QString("\n") + line + "\n")) << line << "\n" << text.toStdString();
    }
    program->terminate();
    const Outcome programEnd = finish(program);
    EXPECT_EQ(programEnd.status, 0) << programEnd.err.toStdString();

    const QStringList capture{"--capture", "lo", "-w", out, "--count", "3"};
    const Outcome member = finish(asNobody(true, gid, prefix + "/bin/pacterra-dump", capture));
    EXPECT_EQ(member.status, 0) << member.err.toStdString();
    EXPECT_TRUE(member.out.startsWith("Captured: 3\n")) << member.out.toStdString();

    // A stranger runs pacterra-dump, but not the capture program.
    const Outcome strangersHelp = finish(asNobody(false, gid, prefix + "/bin/pacterra-dump", {"--help"}));
    EXPECT_EQ(strangersHelp.status, 0) << strangersHelp.err.toStdString();
    const Outcome stranger = finish(asNobody(false, gid, prefix + "/bin/pacterra-dump", capture));
    EXPECT_EQ(stranger.status, 1);
    EXPECT_EQ(stranger.err, "pacterra-dump: the capture program could not be started: " + prefix
                                + "/bin/pacterra-capture: Permission denied\n");

    const Outcome unprivileged = finish(asNobody(true, gid, plain, {"--device", "lo"}));
    EXPECT_EQ(unprivileged.status, 1);
    EXPECT_EQ(unprivileged.out, "");
    EXPECT_TRUE(unprivileged.err.startsWith("pacterra-capture: lo: You don't have permission")) << unprivileged.err.toStdString();

    // The window's process captures through the capture program and holds no capability meanwhile.
    const Outcome windowAsMember = finish(asNobody(true, gid, window, {"lo"}));
    EXPECT_EQ(windowAsMember.status, 0) << windowAsMember.out.toStdString() << windowAsMember.err.toStdString();
    EXPECT_EQ(windowAsMember.out, "capturing\nCapEff:\t0000000000000000\n") << windowAsMember.err.toStdString();
    // A stranger's window cannot run it, and says why.
    const Outcome windowAsStranger = finish(asNobody(false, gid, window, {"lo"}));
    EXPECT_EQ(windowAsStranger.status, 1);
    EXPECT_EQ(windowAsStranger.out, "ended: the capture program could not be started: " + prefix
                                        + "/bin/pacterra-capture: Permission denied\n");
}
