// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>

class QMimeData;

namespace ambrel {

// The file:// URL of the file at the absolute native path `path`. Every byte of the names
// outside the URL's unreserved characters is percent-encoded, '/' and ':' kept, so that a
// target decodes the names' exact bytes whatever their encoding.
QByteArray fileUrl(const QByteArray& path);

// The file at `path` as drag-and-drop data, owned by the caller: text/uri-list with its URL,
// which file managers, editors and sound programs take, exact to the names' bytes; and for
// targets that read text only, the path as the lists show it (displayName), always valid
// UTF-8, as text/plain and text/plain;charset=utf-8.
QMimeData* fileDragData(const QByteArray& path);

} // namespace ambrel
