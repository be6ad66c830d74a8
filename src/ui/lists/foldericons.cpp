// SPDX-License-Identifier: MIT

#include "ui/lists/foldericons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>

namespace ambrel {

namespace {

// An icon theme is theme/size/context/picture; a few themes nest one more level.
constexpr int kMaxDepth = 4;
constexpr int kMaxFolders = 5000;

// Where a theme search looks with the theme's folders out of sight: a resource folder that
// does not exist. An empty list would not do: Qt fills an empty search path with the
// desktop's folders again.
const QString kNowhere = QStringLiteral(":/ambrel/no-icon-theme");

class ThemeWalk
{
public:
    ThemeWalk(const FileSystem& fs, const QByteArray& prefix)
        : m_fs(fs)
        , m_prefix(prefix)
    {
    }

    // True when `folder` may hold a file named with the prefix, at any depth; the names of
    // the themes its index.theme inherits from go to `inherits`.
    bool mayHold(const QByteArray& folder, int depth, QStringList* inherits)
    {
        const Listing listing = m_fs.list(folder);
        if (!listing.ok)
            return QFileInfo::exists(QFile::decodeName(folder));
        const DirEntries& entries = listing.entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            const QByteArrayView name = entries.name(i);
            if (name.startsWith(m_prefix))
                return true;
            if (entries.isFolder(i)) {
                if (depth == kMaxDepth || ++m_folders > kMaxFolders)
                    return true;
                if (mayHold(folder + '/' + name.toByteArray(), depth + 1, nullptr))
                    return true;
            } else if (inherits && name == "index.theme") {
                readInherits(folder + "/index.theme", inherits);
            }
        }
        return false;
    }

private:
    // Every Inherits= line, whatever its section: a theme too many is only a longer walk.
    static void readInherits(const QByteArray& file, QStringList* inherits)
    {
        QFile f(QFile::decodeName(file));
        if (!f.open(QIODevice::ReadOnly))
            return;
        // Read whole and split here: a theme's index runs to thousands of lines.
        const QByteArray text = f.readAll();
        for (qsizetype start = 0; start < text.size();) {
            qsizetype end = text.indexOf('\n', start);
            if (end < 0)
                end = text.size();
            const QByteArrayView line = QByteArrayView(text).sliced(start, end - start).trimmed();
            start = end + 1;
            if (!line.startsWith("Inherits="))
                continue;
            for (const QByteArray& name : line.sliced(9).toByteArray().split(',')) {
                const QString theme = QString::fromUtf8(name.trimmed());
                if (!theme.isEmpty())
                    inherits->append(theme);
            }
        }
    }

    const FileSystem& m_fs;
    QByteArray m_prefix;
    int m_folders = 0;
};

// The styles that come with Qt ask the theme for "folder-open" and "folder" and nothing else
// for these two icons; another style may ask for other names.
bool isQtStyle(const QStyle* style)
{
    const QString name = style->name();
    return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}

FolderIcons askStyle(QStyle* style)
{
    return { style->standardIcon(QStyle::SP_DirOpenIcon), style->standardIcon(QStyle::SP_DirClosedIcon) };
}

} // namespace

bool iconThemeMayHold(const FileSystem& fs, const QStringList& searchPaths, const QStringList& fallbackPaths,
                      const QStringList& themes, const QByteArray& prefix)
{
    ThemeWalk walk(fs, prefix);
    QStringList queue = themes;
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const QString theme = queue.at(i);
        if (theme.isEmpty() || queue.indexOf(theme) < i)
            continue;
        for (const QString& path : searchPaths) {
            const QString folder = path + u'/' + theme;
            if (path.startsWith(u':')) {
                if (QDir(folder).exists())
                    return true;
                continue;
            }
            if (walk.mayHold(QFile::encodeName(folder), 1, &queue))
                return true;
        }
    }
    for (const QString& path : fallbackPaths) {
        if (path.startsWith(u':')) {
            if (QDir(path).exists())
                return true;
            continue;
        }
        const QByteArray folder = QFile::encodeName(path);
        const Listing listing = fs.list(folder);
        if (!listing.ok && QFileInfo::exists(path))
            return true;
        for (size_t i = 0; i < listing.entries.size(); ++i)
            if (listing.entries.name(i).startsWith(prefix))
                return true;
    }
    return false;
}

FolderIconSearch::FolderIconSearch(std::shared_ptr<const FileSystem> fs)
{
    if (!fs || QIcon::themeName().isEmpty())
        return;
    m_searchPaths = QIcon::themeSearchPaths();
    m_fallbackPaths = QIcon::fallbackSearchPaths();
    const QStringList themes { QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor") };
    m_mayHold = std::async(std::launch::async | std::launch::deferred,
                           [fs = std::move(fs), searchPaths = m_searchPaths, fallbackPaths = m_fallbackPaths, themes] {
                               return iconThemeMayHold(*fs, searchPaths, fallbackPaths, themes, "folder");
                           });
}

FolderIconSearch::~FolderIconSearch()
{
    if (m_mayHold.valid())
        m_mayHold.wait();
}

FolderIcons FolderIconSearch::icons(QStyle* style)
{
    if (!m_mayHold.valid())
        return askStyle(style);
    if (m_mayHold.get() || !isQtStyle(style))
        return askStyle(style);
    // The search would find nothing, and the style falls back to its own pictures at once.
    // The icons it gives then are those pictures, not the theme's, and stay as they are
    // when the theme's folders come back into sight.
    QIcon::setThemeSearchPaths({ kNowhere });
    QIcon::setFallbackSearchPaths({ kNowhere });
    FolderIcons icons = askStyle(style);
    QIcon::setThemeSearchPaths(m_searchPaths);
    QIcon::setFallbackSearchPaths(m_fallbackPaths);
    return icons;
}

} // namespace ambrel
