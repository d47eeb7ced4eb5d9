#include "framework/Profile.h"

#include "framework/MessageBox.h"

#include <QSettings>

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
}

void SetRegistryKey(const char* registryKey)
{
    g_registryKey = QString::fromLocal8Bit(registryKey);
}

int GetProfileInt(const char* section, const char* entry, int defaultValue)
{
    bool ok = false;
    const int value = openProfile().value(key(section, entry)).toInt(&ok);
    return ok ? value : defaultValue;
}

bool WriteProfileInt(const char* section, const char* entry, int value)
{
    QSettings profile = openProfile();
    profile.setValue(key(section, entry), value);
    profile.sync();
    return profile.status() == QSettings::NoError;
}

CString GetProfileString(const char* section, const char* entry, const char* defaultValue)
{
    const QVariant value = openProfile().value(key(section, entry));
    if (!value.isValid())
        return CString(defaultValue);
    return CString(value.toString().toLocal8Bit().toStdString());
}

bool WriteProfileStrings(const char* section, const std::vector<std::pair<CString, CString>>& entries)
{
    QSettings profile = openProfile();
    for (const auto& [entry, value] : entries)
        profile.setValue(key(section, entry.GetString()), QString::fromLocal8Bit(value.GetString()));
    profile.sync();
    return profile.status() == QSettings::NoError;
}

bool WriteProfileString(const char* section, const char* entry, const CString& value)
{
    QSettings profile = openProfile();
    profile.setValue(key(section, entry), QString::fromLocal8Bit(value.GetString()));
    profile.sync();
    return profile.status() == QSettings::NoError;
}
