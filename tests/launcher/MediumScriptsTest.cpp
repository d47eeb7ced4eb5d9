// The installers on the medium hand their work to pkexec and apt-get from an argument list; a fake
// pkexec on PATH records what it was asked to run.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MediumScriptsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // A medium folder with blanks in its name, a folder for the fake pkexec, and a working folder.
        m_medium = m_root.path() + "/the medium";
        ASSERT_TRUE(QDir().mkpath(m_medium));
        ASSERT_TRUE(QDir().mkpath(m_root.path() + "/bin"));
        ASSERT_TRUE(QDir().mkpath(m_root.path() + "/elsewhere"));
        for (const char* name : {"install-pacterra", "install-libpcap"}) {
            const QString target = m_medium + '/' + name;
            ASSERT_TRUE(QFile::copy(QStringLiteral(PACTERRA_SOURCE_DIR "/scripts/medium/") + name, target));
        }
        QFile pkexec(m_root.path() + "/bin/pkexec");
        ASSERT_TRUE(pkexec.open(QIODevice::WriteOnly));
        pkexec.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/pkexec.args\"\n");
        pkexec.close();
        pkexec.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs an installer from another folder; returns its exit code and fills `err`.
    int RunInstaller(const QString& name, QString& err)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", m_root.path() + "/bin:" + env.value("PATH"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_root.path() + "/elsewhere");
        process.start(m_medium + '/' + name, {});
        if (!process.waitForFinished(30000))
            return -1;
        err = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QStringList PkexecArgs() const
    {
        QFile file(m_root.path() + "/bin/pkexec.args");
        if (!file.open(QIODevice::ReadOnly))
            return {"<not run>"};
        return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_root;
    QString m_medium;
};

TEST_F(MediumScriptsTest, ProductInstallerInstallsThePackageBesideIt)
{
    QFile deb(m_medium + "/pacterra_1.0_amd64.deb");
    ASSERT_TRUE(deb.open(QIODevice::WriteOnly));
    deb.close();
    QString err;
    EXPECT_EQ(RunInstaller("install-pacterra", err), 0) << err.toStdString();
    EXPECT_EQ(PkexecArgs(), (QStringList{"apt-get", "install", "-y", m_medium + "/pacterra_1.0_amd64.deb"}));
}

TEST_F(MediumScriptsTest, ProductInstallerWithoutPackageSaysSo)
{
    QString err;
    EXPECT_EQ(RunInstaller("install-pacterra", err), 1);
    EXPECT_TRUE(err.contains("no pacterra_*.deb")) << err.toStdString();
    EXPECT_EQ(PkexecArgs(), QStringList{"<not run>"});
}

TEST_F(MediumScriptsTest, LibraryInstallerInstallsTheCaptureLibrary)
{
    QString err;
    EXPECT_EQ(RunInstaller("install-libpcap", err), 0) << err.toStdString();
    EXPECT_EQ(PkexecArgs(), (QStringList{"apt-get", "install", "-y", "libpcap0.8"}));
}

} // namespace
