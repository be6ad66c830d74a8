// SPDX-License-Identifier: MIT

#include "core/browse/filedragdata.h"

#include "core/browse/filesystem.h"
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
    // Text is read as UTF-8 (GTK takes nothing from bytes that are not): the path as the lists
    // show it. Qt makes the X11 text targets (UTF8_STRING, STRING, TEXT) from text/plain; the
    // charset-tagged one is what GTK 4 asks for first.
    const QByteArray shown = displayName(path).toUtf8();
    data->setData(QStringLiteral("text/plain"), shown);
    data->setData(QStringLiteral("text/plain;charset=utf-8"), shown);
    return data;
}

} // namespace ambrel
