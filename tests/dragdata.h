// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filedragdata.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <memory>

// What the drag of the file at `path` carries on every platform: `url` as its only URL, in
// the URL list and in the list's text form, and the path's own bytes as text. The URL is
// handed back in `got` for the platform's own checks; the caller returns when this failed
// (QTest::currentTestFailed()).
inline void verifyDragData(const QByteArray& path, const QByteArray& url, QUrl* got)
{
    QCOMPARE(ambrel::fileUrl(path), url);
    const std::unique_ptr<QMimeData> mime(ambrel::fileDragData(path));
    QCOMPARE(mime->data(QStringLiteral("text/uri-list")), url + "\r\n");
    QCOMPARE(mime->urls().size(), 1);
    *got = mime->urls().first();
    QVERIFY(got->isValid());
    QCOMPARE(mime->data(QStringLiteral("text/plain")), path);
    QVERIFY(mime->hasText());
}
