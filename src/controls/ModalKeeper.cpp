#include "ModalKeeper.h"

#include "WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

// Later, from the event loop: the window manager is still busy with the change
// that brought us here.
void bringBack(QWidget *dialog)
{
    QTimer::singleShot(0, dialog, [dialog = QPointer<QWidget>(dialog)] {
        if (dialog && dialog == QApplication::activeModalWidget())
            WindowPlacement::showActive(dialog);
    });
}

// The open modal dialog, when `window` is one of the windows it blocks.
QWidget *modalBlocking(QWidget *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!window || !window->isWindow() || !modal || !modal->isVisible() || window == modal
        || modal->isAncestorOf(window))
        return nullptr;
    return modal;
}

} // namespace

ModalKeeper::ModalKeeper(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(this);
}

ModalKeeper::~ModalKeeper()
{
    qApp->removeNativeEventFilter(this);
}

bool ModalKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        if (window == QApplication::activeModalWidget() && window->isMinimized())
            bringBack(window);
    } else if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        if (QWidget *modal = modalBlocking(static_cast<QWidget *>(watched)))
            bringBack(modal);
    }
    return QObject::eventFilter(watched, event);
}

// On X the window manager gives the focus to a blocked window the user clicks or
// picks from the taskbar; Qt then hands the activation to the dialog, which
// stays where it is when minimised. The focus coming in is what tells.
bool ModalKeeper::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
        return false;
    const auto *focus = static_cast<const xcb_focus_in_event_t *>(message);
    // Keyboard grabs (an open menu) move no focus between windows.
    if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB)
        return false;
    if (QWidget *modal = modalBlocking(QWidget::find(WId(focus->event))))
        bringBack(modal);
    return false;
}
