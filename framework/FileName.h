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
