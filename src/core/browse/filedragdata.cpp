// SPDX-License-Identifier: MIT

#include "core/browse/filedragdata.h"

#include "core/browse/paths.h"

#include <QMimeData>
#include <QUrl>

namespace ambrel {

QByteArray fileUrl(const QByteArray& path)
{
    return "file:" + fileUrlPart(path).toPercentEncoding("/:");
}

QMimeData* fileDragData(const QByteArray& path)
{
    auto* data = new QMimeData;
    // From the encoded form: QUrl keeps the percent-encoding of bytes that are not UTF-8, and
    // the platform makes its own file-drop formats from this list.
    data->setUrls({ QUrl::fromEncoded(fileUrl(path), QUrl::StrictMode) });
    data->setData(QStringLiteral("text/plain"), path);
    return data;
}

} // namespace ambrel
