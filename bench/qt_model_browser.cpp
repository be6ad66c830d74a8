// SPDX-License-Identifier: MIT
// The Qt baseline for bench/desktop_listing.py: the least a Qt program does to browse folders,
// Qt's own file system model in one list view, folders and files together. A double-click on
// a folder shows that folder in the same view.
//   qt_model_browser FOLDER
#include <QApplication>
#include <QFileSystemModel>
#include <QListView>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString start = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    QFileSystemModel model;
    model.setRootPath(start);
    QListView view;
    view.setModel(&model);
    // Every row is one line of text and an icon: without this a list measures each row.
    view.setUniformItemSizes(true);
    view.setRootIndex(model.index(start));
    QObject::connect(&view, &QListView::doubleClicked, &view, [&](const QModelIndex& index) {
        if (model.isDir(index))
            view.setRootIndex(index);
    });
    view.setWindowTitle(QStringLiteral("Qt model browser"));
    view.resize(800, 600);
    view.show();
    return app.exec();
}
