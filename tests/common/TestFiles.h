#pragma once
// Small helpers of the tests that read files and hand Qt's paths to the analyser's own types.
#include "framework/String.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's whole content; empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A path as the analyser's string (UTF-8).
inline CString cstr(const QString& s)
{
    return CString(s.toStdString());
}
