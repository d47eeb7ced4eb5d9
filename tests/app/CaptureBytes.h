#pragma once
// Helpers for the capture-file tests: documents built from simple frames, and archive bytes in memory.
#include "app/PacterraDoc.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A frame of `length` bytes whose byte i is (i + seed) & 0xFF.
inline std::vector<BYTE> patternFrame(int length, int seed = 0)
{
    std::vector<BYTE> frame(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        frame[static_cast<std::size_t>(i)] = static_cast<BYTE>(i + seed);
    return frame;
}

// 13 characters: a time stamp whose microsecond part has three digits.
inline const char* const kTime13 = "12:34:56,789 ";

// What Serialize stores of an object (a record, or a whole document as its capture file).
QByteArray storeObject(CObject& object);
inline QByteArray storeDocument(CPacterraDoc& doc) { return storeObject(doc); }
// Loads bytes into doc through the document's open path; returns its result.
bool loadDocument(CPacterraDoc& doc, const QByteArray& bytes);
