#pragma once
// Opening a file to read it, for every reader of the user's files: never blocks, and refuses at once
// anything that is not a regular file (a named pipe would wait for a writer, a device could read forever).
// The path is bytes, as the file system keeps them.
#include <QString>

#include <string>

class QFile;

// Opens `path` into `file` (read-only, unbuffered); false, with `reason` saying what the path is or why it
// cannot be read ("No such file or directory", "is a named pipe, not a file", ...).
bool OpenRegularFile(const std::string& path, QFile& file, QString& reason);
