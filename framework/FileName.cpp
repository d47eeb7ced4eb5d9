/*
 * Converts file names between the bytes the file system keeps and the text Qt shows. Display and
 * URL names are converted directly, while a name from a dialog may have lost bytes to replacement
 * marks and is matched against the folders on disk, part by part.
 */
#include "framework/FileName.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

#include <dirent.h>
#include <optional>
#include <sys/stat.h>

namespace {
bool Exists(const QByteArray& path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    return lstat(path.constData(), &st) == 0;
}

// The one entry of `folder` whose name shows as `shown`; none when no entry or several do.
std::optional<QByteArray> EntryShownAs(const QByteArray& folder, const QString& shown)
{
    DIR* dir = opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    std::optional<QByteArray> found;
    int matches = 0;
    while (const dirent* entry = readdir(dir)) {
        // Counting goes on after the first match: two names differing only in an invalid byte show
        // the same text, and picking either would be a guess.
        if (QFile::decodeName(entry->d_name) == shown && ++matches == 1)
            found = QByteArray(entry->d_name);
    }
    closedir(dir);
    return matches == 1 ? found : std::nullopt;
}
}

QString FileNameText(const CString& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of input awaiting more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QByteArrayView view(bytes.GetString(), bytes.GetLength());
    QString text = utf8.decode(view);
    return utf8.hasError() ? QString::fromLatin1(view) : text;
}

CString FileNameFromUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // The percent-encoded path keeps every byte; toLocalFile() would decode it as UTF-8.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return CString(bytes.toStdString());
}

CString FileNameFromDialog(const QString& chosen)
{
    const QByteArray written = QFile::encodeName(chosen);
    if (!chosen.startsWith(QLatin1Char('/')) || !chosen.contains(QChar::ReplacementCharacter) || Exists(written))
        return CString(written.toStdString());
    QByteArray path;
    for (const QString& part : chosen.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // The path so far already holds the real bytes, so the folder searched is the one on disk;
        // for the first part it is the root.
        const QByteArray folder = path.isEmpty() ? QByteArray("/") : path;
        QByteArray next = path + '/' + QFile::encodeName(part);
        if (part.contains(QChar::ReplacementCharacter) && !Exists(next)) {
            if (const auto entry = EntryShownAs(folder, part))
                next = path + '/' + *entry;
        }
        path = next;
    }
    return CString(path.toStdString());
}
