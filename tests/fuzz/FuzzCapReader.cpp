// Feeds arbitrary bytes to the ".cap" reader. A file that loads must store and load again to the same bytes.
#include "app/PacterraDoc.h"
#include "framework/Archive.h"

#include <QBuffer>

#include <cstdlib>
#include <new>

namespace {
// Malformed input and a failed allocation are expected with arbitrary bytes and give false;
// another exception escapes and ends the run.
bool load(CPacterraDoc& doc, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        CArchive ar(&buffer, CArchive::load);
        doc.Serialize(ar);
        return true;
    } catch (const CArchiveException&) {
    } catch (const std::bad_alloc&) {
    }
    // Loading may have stopped halfway, so what was read so far is dropped.
    doc.DeleteContents();
    return false;
}

QByteArray store(CPacterraDoc& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    doc.Serialize(ar);
    // The archive is still alive when `bytes` is returned, so its buffered data must be written
    // out first.
    ar.Flush();
    return bytes;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPacterraDoc doc;
    if (!load(doc, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))))
        return 0;
    // These bytes may differ from the input; only from here on must they stay the same.
    const QByteArray once = store(doc);
    CPacterraDoc again;
    if (!load(again, once) || store(again) != once)
        std::abort();
    return 0;
}
