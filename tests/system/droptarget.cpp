// SPDX-License-Identifier: MIT

// A window that takes any drop and prints what it receives, one `key=value` line each, for
// the drag tests: where it is, what a drag offers as it enters, and the data of each drop;
// under X11 also the bytes of the drop's text targets as the source gives them.
//   droptarget [title [x y | maximised]]
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>
#include <xcb/xcb.h>

namespace {

void say(const QByteArray& key, const QByteArray& value)
{
    std::printf("%s=%s\n", key.constData(), value.constData());
    std::fflush(stdout);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The time stamp of the last XdndDrop that came, by which a target names the drop whose data
// it asks for.
class DropTime final : public QAbstractNativeEventFilter
{
public:
    explicit DropTime(xcb_atom_t xdndDrop)
        : m_xdndDrop(xdndDrop)
    {
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* client = static_cast<const xcb_client_message_event_t*>(message);
            if (client->type == m_xdndDrop)
                m_time = client->data.data32[2];
        }
        return false;
    }
    xcb_timestamp_t time() const { return m_time; }

private:
    xcb_atom_t m_xdndDrop;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
};

// The bytes the drag's source gives for `target` of the drop made at `time`, asked for on a
// connection of its own, as a program of another toolkit asks: Qt's own reading decodes text
// on the way. "-" when the source refuses, "?" when it never answers.
QByteArray selectionBytes(xcb_timestamp_t time, const char* target)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> closer(c, &xcb_disconnect);
    if (xcb_connection_has_error(c))
        return "?";
    const xcb_window_t requestor = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, requestor, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, 0, 0,
                      1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t property = atom(c, "AMBREL_DROPPED");
    xcb_convert_selection(c, requestor, atom(c, "XdndSelection"), atom(c, target), property, time);
    xcb_flush(c);
    pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
    for (int waits = 0; waits < 50;) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(c), &std::free);
        if (!event) {
            if (xcb_connection_has_error(c))
                return "?";
            ::poll(&fd, 1, 100);
            ++waits;
            continue;
        }
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            continue;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if (notify->property == XCB_ATOM_NONE)
            return "-";
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                c, xcb_get_property(c, 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr),
            &std::free);
        if (!reply)
            return "?";
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }
    return "?";
}

class DropTarget final : public QWidget
{
public:
    explicit DropTarget(const DropTime* dropTime)
        : m_dropTime(dropTime)
    {
        setAcceptDrops(true);
    }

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
        if (m_dropTime) {
            for (const char* target : { "UTF8_STRING", "text/plain;charset=utf-8", "text/plain" })
                say(QByteArray("x11 ") + target, selectionBytes(m_dropTime->time(), target).toPercentEncoding("/"));
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        say("dropped", "1");
    }

private:
    const DropTime* m_dropTime;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<DropTime> dropTime;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        dropTime = std::make_unique<DropTime>(atom(c, "XdndDrop"));
        xcb_disconnect(c);
        app.installNativeEventFilter(dropTime.get());
    }
    DropTarget w(dropTime.get());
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
