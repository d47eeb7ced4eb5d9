#include "framework/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a path that is not a regular file is, as the user is told.
QString notAFile(mode_t mode)
{
    const char* what = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a named pipe"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a regular file";
    return QStringLiteral("is %1, not a file").arg(QString::fromLatin1(what));
}
}

bool OpenRegularFile(const std::string& path, QFile& file, QString& reason)
{
    // Look before opening, so that opening a device has no effect; check again on what was opened,
    // since the path may have changed in between. O_NONBLOCK: opening a pipe never waits for a writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = errnoText(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = notAFile(st.st_mode);
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = errnoText(errno);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISREG(st.st_mode) ? errnoText(errno) : notAFile(st.st_mode);
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        reason = flags < 0 ? errnoText(errno) : file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}
