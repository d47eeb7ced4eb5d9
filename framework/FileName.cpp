#include "framework/FileName.h"

#include <QStringDecoder>
#include <QUrl>

QString FileNameText(const CString& bytes)
{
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
