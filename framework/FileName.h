#pragma once
// File names are bytes on Linux. The program keeps them as bytes (CString) and turns them into text only
// to show them, so that a name that is not UTF-8 still opens, saves and is listed.
#include "framework/String.h"

#include <QString>

class QUrl;

// The name as text: UTF-8 when it is valid UTF-8, else Latin-1 (where such old names come from), so
// that no byte of it is shown as a replacement mark.
QString FileNameText(const CString& bytes);
// The local file a URL names, as the bytes of its path (empty when it names no local file).
CString FileNameFromUrl(const QUrl& url);
// The bytes of an absolute path chosen in a file dialog. The dialog shows each name decoded as UTF-8, with a
// replacement mark for a byte that is not; a part of the path that does not exist as written is taken as the one
// entry of its folder that shows the same text. A part with no such entry (a new name) stays as written.
CString FileNameFromDialog(const QString& chosen);
