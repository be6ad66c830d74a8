// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"

#include <QIcon>
#include <QStringList>

#include <future>
#include <memory>

class QStyle;

namespace ambrel {

struct FolderIcons {
    QIcon open;
    QIcon closed;
};

// The style's open and closed folder icons, the same as QStyle::standardIcon gives: the
// desktop theme's "folder-open" and "folder" where the theme has them, the style's own
// pictures otherwise. Qt learns that a theme lacks them by testing each of the theme's
// folders for each name, which is slow where no icon cache answers (a user's own icon
// folder, a cache older than its folders). When a listing of the theme's folders shows that
// none holds a file of either name, Qt's own styles are asked with the theme's folders out of
// their sight: the same pictures, without the search.
//
// The listing runs on a worker thread from construction, so that it overlaps whatever the
// window builds before its folder list; icons() waits for it. Without a file system to list
// the theme with, icons() asks the style at once. Made and used on the user-interface
// thread, which alone reads the theme's settings and asks the style.
class FolderIconSearch
{
public:
    explicit FolderIconSearch(std::shared_ptr<const FileSystem> fs = nullptr);
    ~FolderIconSearch();
    FolderIconSearch(const FolderIconSearch&) = delete;
    FolderIconSearch& operator=(const FolderIconSearch&) = delete;

    FolderIcons icons(QStyle* style);

private:
    QStringList m_searchPaths;
    QStringList m_fallbackPaths;
    std::future<bool> m_mayHold; // not valid when the desktop names no icon theme
};

// False when no file whose name starts with `prefix` can be found by a theme search: none in
// the folders of `themes` (and of the themes they inherit from) under each of `searchPaths`,
// none in `fallbackPaths`. True where that cannot be shown cheaply: a theme in the
// program's resources, a folder that exists but cannot be listed, folders nested deeper or
// more numerous than icon themes have.
bool iconThemeMayHold(const FileSystem& fs, const QStringList& searchPaths, const QStringList& fallbackPaths,
                      const QStringList& themes, const QByteArray& prefix);

} // namespace ambrel
