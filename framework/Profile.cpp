/*
 * Reads and writes the user's settings through a QSettings opened afresh for each call, so a
 * changed registry key or application name applies from the next call on. Writers sync before they
 * return, and their result tells whether the settings reached the file. Strings pass through
 * stored() on the way in, and GetProfileString undoes its choice of type.
 */
#include "framework/Profile.h"

#include "framework/MessageBox.h"

#include <QFile>
#include <QSettings>
#include <QStringDecoder>

namespace {
QString g_registryKey = QStringLiteral("Pacterra");

QSettings openProfile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, g_registryKey,
                     QString::fromLocal8Bit(AfxGetAppName().GetString()));
}

QString key(const char* section, const char* entry)
{
    return QString::fromLatin1(section) + QLatin1Char('/') + QString::fromLatin1(entry);
}

// Text is kept as text; bytes that are not UTF-8 (an old file name) are kept as bytes, so they come back
// unchanged.
QVariant stored(const CString& value)
{
    // Stateless, so that a value ending in the middle of a UTF-8 sequence also counts as bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QByteArrayView bytes(value.GetString(), value.GetLength());
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return bytes.toByteArray();
    return text;
}
}

void SetRegistryKey(const char* registryKey)
{
    g_registryKey = QString::fromLocal8Bit(registryKey);
}

std::string GetProfileFolder()
{
    const QString file = openProfile().fileName();
    // Cuts the file name off the settings path: "/home/u/conf/app.ini" gives "/home/u/conf".
    return QFile::encodeName(file.left(file.lastIndexOf(QLatin1Char('/')))).toStdString();
}

int GetProfileInt(const char* section, const char* entry, int defaultValue)
{
    bool ok = false;
    const int value = openProfile().value(key(section, entry)).toInt(&ok);
    // A missing entry and one that is not a number both leave ok false and give the default, while
    // a stored 0 is returned as 0.
    return ok ? value : defaultValue;
}

bool WriteProfileInt(const char* section, const char* entry, int value)
{
    QSettings profile = openProfile();
    profile.setValue(key(section, entry), value);
    // Without the sync the write could wait until the object is destroyed, too late for status()
    // to report a failure.
    profile.sync();
    return profile.status() == QSettings::NoError;
}

CString GetProfileString(const char* section, const char* entry, const char* defaultValue)
{
    const QVariant value = openProfile().value(key(section, entry));
    if (!value.isValid())
        return CString(defaultValue);
    // A byte array is a value that was not valid UTF-8 and comes back byte for byte; text goes
    // back to the UTF-8 it was decoded from.
    if (value.typeId() == QMetaType::QByteArray)
        return CString(value.toByteArray().toStdString());
    return CString(value.toString().toUtf8().toStdString());
}

bool WriteProfileStrings(const char* section, const std::vector<std::pair<CString, CString>>& entries)
{
    QSettings profile = openProfile();
    for (const auto& [entry, value] : entries)
        profile.setValue(key(section, entry.GetString()), stored(value));
    // One sync after the loop, so the result covers all the entries together and does not tell
    // which one failed.
    profile.sync();
    return profile.status() == QSettings::NoError;
}

bool WriteProfileString(const char* section, const char* entry, const CString& value)
{
    QSettings profile = openProfile();
    profile.setValue(key(section, entry), stored(value));
    profile.sync();
    return profile.status() == QSettings::NoError;
}
