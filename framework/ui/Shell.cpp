#include "framework/ui/Shell.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QTimerEvent>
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

// How often a started opener is asked whether it has ended.
constexpr int kOpenerPollMs = 10;

// A pending answer lives as a child of the caller's context, so that it goes, without answering, when the
// context goes first.
QObject* AnswerParent(QObject* context)
{
    return context ? context : QCoreApplication::instance();
}

// Hands `answer` to the caller once, after the event loop's next turn, unless `context` is gone by then.
void AnswerLater(QObject* context, std::function<void()> answer)
{
    QTimer::singleShot(0, AnswerParent(context), std::move(answer));
}

// Leaves the context before answering: the answer may well destroy it.
void AnswerAndGo(QObject* pending, const std::function<void()>& answer)
{
    pending->setParent(nullptr);
    pending->deleteLater();
    answer();
}

// Watches a started opener without blocking: asks now and then whether it has ended, until it has or the
// wait has passed.
class COpenerWatch : public QObject {
public:
    COpenerWatch(QObject* context, pid_t pid, std::function<void(int)> done)
        : QObject(AnswerParent(context)), m_pid(pid), m_done(std::move(done))
    {
        m_clock.start();
        m_poll.start(kOpenerPollMs, this);
    }
    ~COpenerWatch() override
    {
        if (m_pid > 0)
            ReapLater(m_pid);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != m_poll.timerId()) {
            QObject::timerEvent(event);
            return;
        }
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == 0 && m_clock.elapsed() < g_programs.openerWaitMs)
            return;
        m_poll.stop();
        int result = SE_ERR_NOASSOC;
        if (done == 0) {
            // An opener that runs on (it may wait for the program it started) has not failed.
            ReapLater(m_pid);
            result = SHELL_SUCCESS;
        } else if (done > 0 && WIFEXITED(status)) {
            switch (WEXITSTATUS(status)) {
            case 0: result = SHELL_SUCCESS; break;
            case 2: result = SE_ERR_FNF; break;
            default: break;
            }
        }
        m_pid = 0;
        AnswerAndGo(this, [done = std::move(m_done), result] {
            if (done)
                done(result);
        });
    }

private:
    pid_t m_pid;
    std::function<void(int)> m_done;
    QElapsedTimer m_clock;
    QBasicTimer m_poll;
};

// The desktop entry id that the MIME query printed, turned into its Exec line.
bool ExecOfDefaultEntry(const QByteArray& answer, CString& exec)
{
    const QString id = QString::fromLocal8Bit(answer).section(u'\n', 0, 0).trimmed();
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

// Runs the MIME query without blocking and answers once: when it ends, fails to start, or takes too long.
class CBrowserQuery : public QObject {
public:
    CBrowserQuery(QObject* context, std::function<void(bool, const CString&)> done)
        : QObject(AnswerParent(context)), m_process(new QProcess(this)), m_done(std::move(done))
    {
        connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            CString exec;
            const bool found = status == QProcess::NormalExit && code == 0
                && ExecOfDefaultEntry(m_process->readAllStandardOutput(), exec);
            Answer(found, exec);
        });
        connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                Answer(false, {});
        });
        m_timeout.start(g_programs.openerWaitMs, this);
        m_process->start(g_programs.mimeQuery, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != m_timeout.timerId()) {
            QObject::timerEvent(event);
            return;
        }
        m_process->kill();
        Answer(false, {});
    }

private:
    void Answer(bool found, const CString& exec)
    {
        if (m_answered)
            return;
        m_answered = true;
        m_timeout.stop();
        m_process->disconnect(this);
        AnswerAndGo(this, [done = std::move(m_done), found, exec] {
            if (done)
                done(found, exec);
        });
    }

    QProcess* m_process;
    std::function<void(bool, const CString&)> m_done;
    QBasicTimer m_timeout;
    bool m_answered = false;
};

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

void ShellExecuteOpen(const CString& target, int /*showCmd*/, QObject* context, std::function<void(int)> done)
{
    const auto answerNow = [&](int result) {
        AnswerLater(context, [done = std::move(done), result] {
            if (done)
                done(result);
        });
    };
    QString text = QString::fromLocal8Bit(target.GetString());
    if (!HasUrlScheme(text)) {
        if (text.isEmpty() || !QFileInfo::exists(text))
            return answerNow(SE_ERR_FNF);
        // A relative path may not pass for one of the opener's options.
        if (text.startsWith(u'-'))
            text.prepend(QStringLiteral("./"));
    } else if (text.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        const QString local = QUrl(text).toLocalFile();
        if (local.isEmpty() || !QFileInfo::exists(local))
            return answerNow(SE_ERR_FNF);
    }

    pid_t pid = 0;
    if (Spawn({ToLocal(g_programs.opener), ToLocal(text)}, pid) != 0)
        return answerNow(SE_ERR_NOASSOC);
    new COpenerWatch(context, pid, std::move(done));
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

void QueryDefaultBrowserExec(QObject* context, std::function<void(bool, const CString&)> done)
{
    new CBrowserQuery(context, std::move(done));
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
