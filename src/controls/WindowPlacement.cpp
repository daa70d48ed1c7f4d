#include "WindowPlacement.h"

#include "ViewGeometry.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace WindowPlacement {

namespace {

const char KeptFrame[] = "zonefoldFrameMargins";
const char PromisedFrame[] = "zonefoldPromisedFrame";

bool onX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The frame as the window system has it now; the widget's own frame geometry is
// only brought up to date by the next move or resize. Nothing (empty margins) while
// there is no frame yet or it is half-made.
QMargins currentFrame(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    const bool whole = frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0
            && frame.bottom() >= 0;
    return whole ? frame : QMargins();
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The frame the window manager will draw around a window not shown yet. It says so
// on request (_NET_REQUEST_FRAME_EXTENTS) by setting the window's
// _NET_FRAME_EXTENTS, which is awaited for a moment.
QMargins promisedFrame(QWidget *window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return QMargins();
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE)
        return QMargins();

    // winId() would make a window that has a parent there and then, and with it
    // the parent's other children native windows (siblings of a native widget
    // are made native). Such a window is asked once showing has made it.
    if (window->parentWidget() && !window->testAttribute(Qt::WA_WState_Created))
        return QMargins();
    const auto id = xcb_window_t(window->winId());
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);

    const QDeadlineTimer deadline(300);
    for (;;) {
        const xcb_get_property_cookie_t cookie =
                xcb_get_property(connection, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(connection, cookie, nullptr), &std::free);
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
            const auto *value = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
            // left, right, top, bottom
            return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
        }
        if (deadline.hasExpired())
            return QMargins();
        QThread::msleep(10);
    }
}

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Polls without blocking: the window may be about to run a modal loop.
void centreWhenFramed(QWidget *window, int triesLeft, const QRect &area)
{
    QTimer::singleShot(20, window, [window, triesLeft, area, client = window->geometry()] {
        if (!window->isVisible() || window->geometry() != client)
            return;
        if (!currentFrame(window).isNull())
            centreNow(window, area);
        else if (triesLeft > 1)
            centreWhenFramed(window, triesLeft - 1, area);
    });
}

} // namespace

void waitForFrame(QWidget *window)
{
    if (!onX() || !window->isVisible())
        return;
    const QDeadlineTimer deadline(1000);
    QDeadlineTimer nudge(100);
    while (currentFrame(window).isNull() && !deadline.hasExpired()) {
        // Qt measures the frame anew only after a configure event; should the last
        // one have come while the frame was half-made, a move of a pixel and back
        // brings another.
        if (nudge.hasExpired()) {
            const QRect client = window->geometry();
            window->setGeometry(client.translated(0, 1));
            window->setGeometry(client);
            nudge.setRemainingTime(100);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(5);
    }
}

bool isFramed(QWidget *window)
{
    return window->isVisible() && !currentFrame(window).isNull();
}

QMargins frameMargins(QWidget *window)
{
    const QMargins now = currentFrame(window);
    if (window->isVisible() && !now.isNull()) {
        window->setProperty(KeptFrame, QVariant::fromValue(now));
        return now;
    }
    const QVariant kept = window->property(KeptFrame);
    if (kept.isValid())
        return kept.value<QMargins>();
    if (!onX())
        return now;
    QVariant promised = window->property(PromisedFrame);
    if (!promised.isValid()) {
        const bool askable = !window->parentWidget() || window->testAttribute(Qt::WA_WState_Created);
        promised = QVariant::fromValue(promisedFrame(window));
        if (askable)
            window->setProperty(PromisedFrame, promised);
    }
    return promised.value<QMargins>();
}

void keepFrame(QWidget *window)
{
    if (isFramed(window))
        frameMargins(window);
}

QRect frame(QWidget *window)
{
    const QMargins margins = frameMargins(window);
    if (isFramed(window) || window->property(KeptFrame).isValid())
        return window->geometry().marginsAdded(margins);
    return QRect(window->pos(), window->size().grownBy(margins));
}

QRect centredFrame(QWidget *window)
{
    return centredFrame(window, screenArea());
}

QRect centredFrame(QWidget *window, const QRect &area)
{
    const QSize outer = window->size().grownBy(frameMargins(window));
    return QRect(ViewGeometry::centredOn(outer, area), outer);
}

void centreNow(QWidget *window)
{
    centreNow(window, screenArea());
}

void centreNow(QWidget *window, const QRect &area)
{
    const QPoint corner = centredFrame(window, area).topLeft();
    if (!isFramed(window) && !window->property(KeptFrame).isValid()) {
        // Not framed yet: the window manager puts the frame's corner where the
        // window was moved to.
        window->move(corner);
        return;
    }
    const QMargins margins = frameMargins(window);
    const QPoint client = corner + QPoint(margins.left(), margins.top());
    // move() takes the frame's corner by the frame the widget last heard of; aim at
    // the client's corner instead, which is where the window system puts it.
    window->move(client - (window->geometry().topLeft() - window->pos()));
}

void centreOnScreen(QWidget *window)
{
    centreNow(window);
    if (onX())
        centreWhenFramed(window, 25, screenArea());
}

void centreOver(QWidget *window, QWidget *over)
{
    QRect area = screenArea();
    const QWindow *shown = over ? over->windowHandle() : nullptr;
    if (shown && shown->isVisible() && !over->isMinimized()) {
        // Over the other window's middle, but all of it on the screen.
        const QSize outer = window->size().grownBy(frameMargins(window));
        const QRect overFrame = frame(over);
        QRect target(ViewGeometry::centredOn(outer, overFrame), outer);
        target.moveLeft(qBound(area.left(), target.left(), qMax(area.left(), area.right() + 1 - outer.width())));
        target.moveTop(qBound(area.top(), target.top(), qMax(area.top(), area.bottom() + 1 - outer.height())));
        area = target;
    }
    centreNow(window, area);
    // A window manager kept busy may take seconds to frame it; until the user moves
    // it, it is centred again once framed.
    if (onX())
        centreWhenFramed(window, 250, area);
}

void fitToScreen(QWidget *window, const QMargins &frame)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    window->ensurePolished();
    const QSize wanted
            = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    window->resize(wanted.boundedTo(room).expandedTo(window->minimumSizeHint()));
}

void moveFrame(QWidget *window, const QPoint &topLeft)
{
    const QMargins margins = frameMargins(window);
    window->setGeometry(QRect(topLeft + QPoint(margins.left(), margins.top()), window->size()));
}

void resizeFrame(QWidget *window, const QSize &outerSize)
{
    window->resize(outerSize.shrunkBy(frameMargins(window)).expandedTo(QSize(0, 0)));
}

void showActive(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace WindowPlacement
