// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filedragdata.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <memory>

// True when `bytes` are well-formed UTF-8: decoding replaces nothing.
inline bool isUtf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// What the drag of the file at `path` carries on every platform: `url` as its only URL, in
// the URL list and in the list's text form, exact to the path's bytes; and as every text
// flavour, `shown` (the path as the lists show it) in UTF-8. The URL is handed back in `got`
// for the platform's own checks; the caller returns when this failed
// (QTest::currentTestFailed()).
inline void verifyDragData(const QByteArray& path, const QByteArray& url, const QString& shown, QUrl* got)
{
    QCOMPARE(ambrel::fileUrl(path), url);
    const std::unique_ptr<QMimeData> mime(ambrel::fileDragData(path));
    QCOMPARE(mime->data(QStringLiteral("text/uri-list")), url + "\r\n");
    QCOMPARE(mime->urls().size(), 1);
    *got = mime->urls().first();
    QVERIFY(got->isValid());
    QVERIFY(mime->hasText());
    QCOMPARE(mime->text(), shown);
    const QStringList formats = mime->formats();
    for (const QString& format : formats) {
        if (format == QStringLiteral("text/uri-list"))
            continue;
        const QByteArray text = mime->data(format);
        QVERIFY2(isUtf8(text), qPrintable(format));
        QCOMPARE(text, shown.toUtf8());
    }
    QVERIFY(formats.contains(QStringLiteral("text/plain")));
    QVERIFY(formats.contains(QStringLiteral("text/plain;charset=utf-8")));
}
