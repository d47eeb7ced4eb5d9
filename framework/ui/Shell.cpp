#include "framework/ui/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

CShellPrograms g_programs;

// Exit status of a process we gave up waiting for is collected by a small thread, so it leaves no zombie.
void ReapLater(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Starts the program; on success returns 0 and the pid, otherwise the errno of the failed start.
int Spawn(const std::vector<std::string>& args, pid_t& pid)
{
    if (args.empty() || args.front().empty())
        return ENOENT;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
}

int WinExecError(int error)
{
    switch (error) {
    case ENOMEM:
    case EAGAIN:
        return SE_ERR_OOM;
    case ENOTDIR:
        return SE_ERR_PNF;
    case EACCES:
    case EPERM:
        return SE_ERR_ACCESSDENIED;
    case ENOEXEC:
        return ERROR_BAD_FORMAT;
    default:
        return SE_ERR_FNF;
    }
}

// A target with a URL scheme ("http:", "mailto:"); two letters at least, so "C:" is no scheme.
bool HasUrlScheme(const QString& target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

std::string ToLocal(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// Undoes the value escapes of a desktop entry (\s \n \t \r \\).
QString UnescapeDesktopValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value[i];
        if (ch != u'\\' || i + 1 == value.size()) {
            out += ch;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        default: out += ch; out += next; break;
        }
    }
    return out;
}

// The Exec key of the [Desktop Entry] group, or an empty string.
QString ReadExecKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed() == QStringLiteral("Exec"))
            return UnescapeDesktopValue(line.mid(eq + 1).trimmed());
    }
    return {};
}

// Where a desktop file id lies: applications/ under the user's and the system's data folders; a '-' in the
// id may stand for a sub-folder.
QString FindDesktopFile(const QString& id)
{
    QStringList dirs;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    dirs << (home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home);
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    dirs << system.split(u':', Qt::SkipEmptyParts);

    QStringList names{id};
    for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1))
        names << id.left(dash) + u'/' + id.mid(dash + 1);
    for (const QString& dir : dirs) {
        for (const QString& name : names) {
            const QString path = dir + QStringLiteral("/applications/") + name;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

} // namespace

CShellPrograms SetShellPrograms(const CShellPrograms& programs)
{
    CShellPrograms previous = g_programs;
    g_programs = programs;
    return previous;
}

const CShellPrograms& GetShellPrograms()
{
    return g_programs;
}

int ShellExecuteOpen(const CString& target, int /*showCmd*/)
{
    QString text = QString::fromLocal8Bit(target.GetString());
    if (!HasUrlScheme(text)) {
        if (text.isEmpty() || !QFileInfo::exists(text))
            return SE_ERR_FNF;
        // A relative path may not pass for one of the opener's options.
        if (text.startsWith(u'-'))
            text.prepend(QStringLiteral("./"));
    } else if (text.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        const QString local = QUrl(text).toLocalFile();
        if (local.isEmpty() || !QFileInfo::exists(local))
            return SE_ERR_FNF;
    }

    pid_t pid = 0;
    if (Spawn({ToLocal(g_programs.opener), ToLocal(text)}, pid) != 0)
        return SE_ERR_NOASSOC;

    // Wait for the opener's verdict while the window keeps painting; an opener that runs on (it may wait
    // for the program it started) counts as success.
    int status = 0;
    pid_t done = 0;
    QElapsedTimer clock;
    clock.start();
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0 && QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            done = waitpid(pid, &status, WNOHANG);
            if (done != 0 || clock.elapsed() >= g_programs.openerWaitMs)
                loop.quit();
        });
        poll.start(10);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Without an application there are no events to process: just wait.
    while (done == 0 && clock.elapsed() < g_programs.openerWaitMs) {
        usleep(10000);
        done = waitpid(pid, &status, WNOHANG);
    }
    if (done == 0) {
        ReapLater(pid);
        return SHELL_SUCCESS;
    }
    if (done < 0 || !WIFEXITED(status))
        return SE_ERR_NOASSOC;
    switch (WEXITSTATUS(status)) {
    case 0: return SHELL_SUCCESS;
    case 2: return SE_ERR_FNF;
    default: return SE_ERR_NOASSOC;
    }
}

int WinExec(const CStringArray& args, int /*showCmd*/)
{
    std::vector<std::string> argv;
    for (const CString& arg : args)
        argv.push_back(arg.str());
    pid_t pid = 0;
    if (const int error = Spawn(argv, pid); error != 0)
        return WinExecError(error);
    ReapLater(pid);
    return SHELL_SUCCESS;
}

bool ReadDefaultBrowserExec(CString& exec)
{
    QProcess query;
    query.start(g_programs.mimeQuery, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    if (!query.waitForStarted(g_programs.openerWaitMs))
        return false;
    if (!query.waitForFinished(g_programs.openerWaitMs)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    const QString id = QString::fromLocal8Bit(query.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    // A file id holds no folder: it must not lead the search out of the applications folders.
    if (id.isEmpty() || id.contains(u'/') || id.startsWith(u'.') || !id.endsWith(QStringLiteral(".desktop")))
        return false;
    const QString path = FindDesktopFile(id);
    if (path.isEmpty())
        return false;
    const QByteArray line = ReadExecKey(path).toLocal8Bit();
    // The command was read into a 260-character buffer: a longer one does not fit and counts as unreadable.
    if (line.isEmpty() || line.size() >= 260)
        return false;
    exec = CString(line.toStdString());
    return true;
}

bool SplitExecLine(const CString& exec, CStringArray& args)
{
    args.RemoveAll();
    const std::string& text = exec.str();
    std::string current;
    bool inArg = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            if (ch == '"') {
                quoted = false;
            } else if (ch == '\\' && i + 1 < text.size() && std::string_view("\"`$\\").find(text[i + 1]) != std::string_view::npos) {
                current += text[++i];
            } else {
                current += ch;
            }
        } else if (ch == ' ' || ch == '\t') {
            if (inArg)
                args.Add(CString(current));
            current.clear();
            inArg = false;
        } else if (ch == '"') {
            quoted = true;
            inArg = true;
        } else {
            current += ch;
            inArg = true;
        }
    }
    if (quoted) {
        args.RemoveAll();
        return false;
    }
    if (inArg)
        args.Add(CString(current));
    return true;
}
