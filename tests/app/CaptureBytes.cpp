#include "CaptureBytes.h"

#include "framework/Archive.h"

#include <QBuffer>
#include <QTemporaryFile>

QByteArray storeObject(CObject& object)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    object.Serialize(ar);
    ar.Flush();
    return bytes;
}

bool loadDocument(CPacterraDoc& doc, const QByteArray& bytes)
{
    QTemporaryFile file;
    file.open();
    file.write(bytes);
    file.close();
    return doc.OnOpenDocument(CString(file.fileName().toStdString()));
}
