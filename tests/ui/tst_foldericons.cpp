// SPDX-License-Identifier: MIT

// The folder list's icons: the search of the desktop's icon theme for folder pictures, and
// the icons the style gives with or without them.
#include "fakes.h"
#include "platform/system.h"
#include "ui/lists/foldericons.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

using namespace ambrel;

namespace {
// Files for a pretend icon theme, each path below `root` made with its folders; a .png is a
// small picture of the given colour.
void makeFiles(const QString& root, const QStringList& paths, const QColor& colour = Qt::magenta)
{
    for (const QString& path : paths) {
        const QString file = root + u'/' + path;
        QDir().mkpath(QFileInfo(file).path());
        if (file.endsWith(QLatin1String(".png"))) {
            QImage picture(16, 16, QImage::Format_ARGB32);
            picture.fill(colour);
            QVERIFY(picture.save(file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (path.endsWith(QLatin1String("index.theme")))
                f.write(path.contains(QLatin1String("child")) ? "[Icon Theme]\nName=x\nInherits=parent\n"
                                                              : "[Icon Theme]\nName=x\n");
        }
    }
}

// The icon theme's settings as they were, put back at the end of a test that changes them.
struct ThemeSettingsKept {
    QString theme = QIcon::themeName();
    QStringList searchPaths = QIcon::themeSearchPaths();
    QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    ~ThemeSettingsKept()
    {
        QIcon::setThemeName(theme);
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setFallbackSearchPaths(fallbackPaths);
    }
};

bool samePictures(const QIcon& a, const QIcon& b)
{
    for (int size : { 16, 22, 32, 64 })
        for (QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled, QIcon::Selected })
            if (a.pixmap(QSize(size, size), 1.0, mode).toImage() != b.pixmap(QSize(size, size), 1.0, mode).toImage())
                return false;
    return true;
}
} // namespace

class TestFolderIcons : public QObject
{
    Q_OBJECT
private slots:
    // Whether a theme search could find a folder icon, from listings of the theme's folders:
    // the theme asked for, the themes it inherits from under any search path, the unthemed
    // fallback folder; anything it cannot rule out counts as found.
    void iconThemeSearch_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("mayHold");
        const QString index = QStringLiteral("a/child/index.theme");
        QTest::newRow("theme without folder icons")
            << QStringList { index, "a/child/16x16/apps/player.png", "a/child/scalable/apps/player.svg" } << false;
        QTest::newRow("closed folder in the theme") << QStringList { index, "a/child/16x16/places/folder.png" } << true;
        QTest::newRow("open folder as a drawing")
            << QStringList { index, "a/child/scalable/places/folder-open.svg" } << true;
        QTest::newRow("in an inherited theme") << QStringList { index, "a/parent/32x32/places/folder.png" } << true;
        QTest::newRow("inherited theme under another search path")
            << QStringList { index, "b/parent/32x32/places/folder.png" } << true;
        QTest::newRow("in the fallback folder") << QStringList { index, "pixmaps/folder.xpm" } << true;
        QTest::newRow("only in a theme not inherited")
            << QStringList { index, "a/other/16x16/places/folder.png", "pixmaps/player.xpm" } << false;
        QTest::newRow("nested deeper than themes are") << QStringList { index, "a/child/1/2/3/4/5/player.png" } << true;
    }

    void iconThemeSearch()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, mayHold);
        QTemporaryDir dir;
        makeFiles(dir.path(), files);
        const QStringList searchPaths { dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b")) };
        QCOMPARE(iconThemeMayHold(*makeSystemFileSystem(), searchPaths, { dir.filePath(QStringLiteral("pixmaps")) },
                                  { QStringLiteral("child") }, "folder"),
                 mayHold);
    }

    // The themes a theme inherits from, as its index names them: the Inherits= line is found
    // wherever it stands in the file and however its lines end; the same words inside another
    // key name nothing.
    void iconThemeIndexLines_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<bool>("mayHold");
        QTest::newRow("last line without a line end") << QByteArray("[Icon Theme]\nName=x\nInherits=parent") << true;
        QTest::newRow("Windows line ends") << QByteArray("[Icon Theme]\r\nInherits=parent\r\nName=x\r\n") << true;
        QTest::newRow("second of several") << QByteArray("[Icon Theme]\nInherits=other, parent\n") << true;
        QTest::newRow("indented") << QByteArray("[Icon Theme]\n  Inherits=parent\n") << true;
        QTest::newRow("after a long index")
            << QByteArray("[Icon Theme]\n" + QByteArray("[16x16/apps]\nSize=16\n").repeated(2000) + "Inherits=parent\n")
            << true;
        QTest::newRow("inside another key") << QByteArray("[Icon Theme]\nComment=Inherits=parent\n") << false;
        QTest::newRow("empty index") << QByteArray() << false;
    }

    void iconThemeIndexLines()
    {
        QFETCH(QByteArray, index);
        QFETCH(bool, mayHold);
        QTemporaryDir dir;
        makeFiles(
            dir.path(),
            { QStringLiteral("a/child/16x16/apps/player.png"), QStringLiteral("a/parent/32x32/places/folder.png") });
        QFile f(dir.filePath(QStringLiteral("a/child/index.theme")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(index), index.size());
        f.close();
        QCOMPARE(iconThemeMayHold(*makeSystemFileSystem(), { dir.filePath(QStringLiteral("a")) }, {},
                                  { QStringLiteral("child") }, "folder"),
                 mayHold);
    }

    // The folder list's icons are the style's, whether or not the theme has folder icons,
    // and the theme's settings are as they were afterwards.
    void folderIconsAsTheStyleGives_data()
    {
        QTest::addColumn<bool>("themeHasThem");
        QTest::newRow("theme with folder icons") << true;
        QTest::newRow("theme without") << false;
    }

    void folderIconsAsTheStyleGives()
    {
        QFETCH(bool, themeHasThem);
        QTemporaryDir dir;
        makeFiles(dir.path(), { "ambreltest/16x16/apps/player.png" });
        if (themeHasThem)
            makeFiles(dir.path(), { "ambreltest/16x16/places/folder.png" }, Qt::green);
        QFile index(dir.filePath(QStringLiteral("ambreltest/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=test\nDirectories=16x16/apps,16x16/places\n\n"
                    "[16x16/apps]\nSize=16\nType=Fixed\n\n[16x16/places]\nSize=16\nType=Fixed\n");
        index.close();

        const ThemeSettingsKept kept;
        const QStringList testPaths { dir.path() };
        QIcon::setThemeSearchPaths(testPaths);
        QIcon::setFallbackSearchPaths({ dir.filePath(QStringLiteral("pixmaps")) });
        QIcon::setThemeName(QStringLiteral("ambreltest"));

        QStyle* style = QApplication::style();
        const FolderIcons icons = FolderIconSearch(makeSystemFileSystem()).icons(style);
        QCOMPARE(QIcon::themeSearchPaths(), testPaths);
        QCOMPARE(QIcon::fallbackSearchPaths(), QStringList { dir.filePath(QStringLiteral("pixmaps")) });
        QVERIFY(samePictures(icons.open, style->standardIcon(QStyle::SP_DirOpenIcon)));
        QVERIFY(samePictures(icons.closed, style->standardIcon(QStyle::SP_DirClosedIcon)));
        // The theme's own green square where it has one.
        QCOMPARE(icons.closed.pixmap(16).toImage().pixelColor(8, 8) == QColor(Qt::green), themeHasThem);
    }

    // The theme is listed through the file system the search is handed, and nothing else: a
    // theme that exists only there, without folder icons, is walked, and the style's own
    // pictures come back.
    void themeListedThroughItsFileSystem()
    {
        auto fs = std::make_shared<fakes::FileSystem>();
        fs->addFolder("/themes/ambrelfake", {}, { "16x16" });
        fs->addFolder("/themes/ambrelfake/16x16/apps", { "player.png" });
        const ThemeSettingsKept kept;
        QIcon::setThemeSearchPaths({ QStringLiteral("/themes") });
        QIcon::setFallbackSearchPaths({ QStringLiteral("/themes/pixmaps") });
        QIcon::setThemeName(QStringLiteral("ambrelfake"));

        QStyle* style = QApplication::style();
        const FolderIcons icons = FolderIconSearch(fs).icons(style);
        QCOMPARE(fs->listings("/themes/ambrelfake"), 1);
        QCOMPARE(fs->listings("/themes/ambrelfake/16x16/apps"), 1);
        QVERIFY(samePictures(icons.open, style->standardIcon(QStyle::SP_DirOpenIcon)));
        QVERIFY(samePictures(icons.closed, style->standardIcon(QStyle::SP_DirClosedIcon)));
    }
};

QTEST_MAIN(TestFolderIcons)
#include "tst_foldericons.moc"
