#pragma once
// Fake outside programs for tests: small shell scripts in a temporary folder that record the arguments
// they were started with and exit with a chosen code, installed as the shell layer's opener and MIME query,
// so that no test ever opens a real browser or mail program.
#include "framework/ui/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

class CFakePrograms {
public:
    CFakePrograms() : m_previous(GetShellPrograms())
    {
        CShellPrograms programs;
        programs.opener = Path("xdg-open");
        programs.mimeQuery = Path("xdg-mime");
        SetShellPrograms(programs);
        SetOpener(0);
    }
    ~CFakePrograms() { SetShellPrograms(m_previous); }

    QString Path(const QString& name) const { return m_dir.path() + '/' + name; }

    // Writes an executable script that records its arguments in `name`.args and runs `tail`.
    QString WriteRecorder(const QString& name, const QString& tail) const
    {
        return WriteScript(name, QStringLiteral("printf '%s\\0' \"$@\" > '%1.args.tmp'\nmv '%1.args.tmp' '%1.args'\n%2\n")
                                     .arg(Path(name), tail));
    }
    QString WriteScript(const QString& name, const QString& body) const
    {
        QFile file(Path(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("#!/bin/sh\n" + body.toLocal8Bit());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return Path(name);
    }

    // The fake opener records its arguments and exits with `code`.
    void SetOpener(int code) const { WriteRecorder("xdg-open", QStringLiteral("exit %1").arg(code)); }
    // The fake MIME query answers `desktopId` as the default for web pages (nothing when empty).
    void SetDefaultBrowser(const QString& desktopId) const
    {
        WriteScript("xdg-mime", desktopId.isEmpty() ? QStringLiteral("exit 4\n")
                                                    : QStringLiteral("echo '%1'\n").arg(desktopId));
    }
    // Writes applications/`id` under a private data folder (XDG_DATA_HOME) with the given Exec line.
    void WriteDesktopEntry(const QString& id, const QString& exec) const
    {
        QDir(m_dir.path()).mkpath("data/applications");
        QFile file(Path("data/applications/" + id));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" + exec.toLocal8Bit() + "\n");
        qputenv("XDG_DATA_HOME", Path("data").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", Path("nowhere").toLocal8Bit());
    }

    bool Ran(const QString& name) const { return QFile::exists(Path(name) + ".args"); }
    // The arguments `name` was started with; waits for programs that were not waited for.
    QStringList Args(const QString& name) const
    {
        const QString file = Path(name) + ".args";
        if (!QTest::qWaitFor([&] { return QFile::exists(file); }, 10000))
            return {"<not run>"};
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return {"<not run>"};
        QStringList args = QString::fromLocal8Bit(in.readAll()).split(QChar(0));
        args.removeLast();
        return args;
    }
    void Forget(const QString& name) const { QFile::remove(Path(name) + ".args"); }

private:
    QTemporaryDir m_dir;
    CShellPrograms m_previous;
};
