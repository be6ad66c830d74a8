// SPDX-License-Identifier: MIT

// A window that takes any drop and prints what it receives, one `key=value` line each, for
// the drag tests: where it is, what a drag offers as it enters, and the data of each drop.
//   droptarget [title [x y | maximised]]
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

void say(const QByteArray& key, const QByteArray& value)
{
    std::printf("%s=%s\n", key.constData(), value.constData());
    std::fflush(stdout);
}

class DropTarget final : public QWidget
{
public:
    DropTarget() { setAcceptDrops(true); }

protected:
    void showEvent(QShowEvent*) override
    {
        // Once the window manager has placed it.
        QTimer::singleShot(500, this, [this] {
            const QPoint centre = mapToGlobal(rect().center());
            say("ready", QByteArray::number(centre.x()) + ',' + QByteArray::number(centre.y()));
        });
    }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        say("enter", e->mimeData()->formats().join(QLatin1Char(' ')).toUtf8());
        e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override
    {
        say("actions", QByteArray::number(e->possibleActions().toInt()));
        // The raw bytes: a name that is not UTF-8 shows as it came.
        for (const QByteArray& line : e->mimeData()->data(QStringLiteral("text/uri-list")).split('\n')) {
            if (!line.trimmed().isEmpty())
                say("uri", line.trimmed());
        }
        say("text", e->mimeData()->data(QStringLiteral("text/plain")).toPercentEncoding("/"));
        e->setDropAction(Qt::CopyAction);
        e->accept();
        say("dropped", "1");
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    DropTarget w;
    w.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("drop target"));
    w.resize(240, 160);
    if (argc > 2 && std::strcmp(argv[2], "maximised") == 0) {
        w.showMaximized();
    } else {
        if (argc > 3)
            w.move(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
        w.show();
    }
    return app.exec();
}
