#include "framework/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A symbolic link is followed, so the link stays and the file it names is replaced.
std::string resolveLink(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}
}

CAtomicFile::CAtomicFile(std::string target, QObject* parent)
    : QIODevice(parent), m_target(resolveLink(target))
{
}

CAtomicFile::~CAtomicFile()
{
    if (isOpen())
        cancelWriting();
}

bool CAtomicFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ~(WriteOnly | Unbuffered)) != 0 || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("unsupported open mode"));
        return false;
    }
    m_bFailed = false;
    m_targetMode = -1;
    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            setErrorString(QStringLiteral("not a regular file"));
            return false;
        }
        m_targetMode = static_cast<int>(st.st_mode & 07777);
    }
    // A name of our own beside the target, on the same file system, so the rename is atomic.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = m_target + ".tmp-";
        for (int i = 0; i < 6; ++i)
            name += kChars[pick(random)];
        // 0666 less the umask, as any new file gets.
        m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_tempPath = std::move(name);
            break;
        }
        if (errno != EEXIST) {
            setErrorString(errnoText(errno));
            return false;
        }
    }
    if (m_fd < 0) {
        setErrorString(errnoText(EEXIST));
        return false;
    }
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 CAtomicFile::readData(char*, qint64)
{
    return -1;
}

qint64 CAtomicFile::writeData(const char* data, qint64 size)
{
    if (m_bFailed || m_fd < 0)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A short write is not enough: everything must reach the file, or the file is not written.
            Fail(errnoText(n < 0 ? errno : ENOSPC));
            return -1;
        }
        done += n;
    }
    return done;
}

void CAtomicFile::Fail(const QString& reason)
{
    if (!m_bFailed)
        setErrorString(reason);
    m_bFailed = true;
}

bool CAtomicFile::commit()
{
    if (!isOpen() || m_fd < 0) {
        setErrorString(QStringLiteral("the file is not open"));
        return false;
    }
    // Flush to the disk, then check, then put in place: on some file systems a full disk shows only here.
    if (!m_bFailed && ::fsync(m_fd) != 0)
        Fail(errnoText(errno));
    if (!m_bFailed && m_targetMode >= 0 && ::fchmod(m_fd, static_cast<mode_t>(m_targetMode)) != 0)
        Fail(errnoText(errno));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        Fail(errnoText(errno));
    if (!m_bFailed && ::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        Fail(errnoText(errno));
    if (m_bFailed) {
        Discard();
        return false;
    }
    // The rename itself is safe only once the folder's entry is on the disk; a refusal here changes nothing.
    const int dir = ::open(directoryOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    m_tempPath.clear();
    QIODevice::close();
    return true;
}

void CAtomicFile::cancelWriting()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    Discard();
}

void CAtomicFile::Discard()
{
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    if (isOpen())
        QIODevice::close();
}
