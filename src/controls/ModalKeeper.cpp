#include "ModalKeeper.h"

#include "WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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

} // namespace

bool ModalKeeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::WindowStateChange || type == QEvent::WindowActivate)
        && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        QWidget *modal = QApplication::activeModalWidget();
        if (window->isWindow() && modal && modal->isVisible()) {
            if (window == modal) {
                if (type == QEvent::WindowStateChange && modal->isMinimized())
                    bringBack(modal);
            } else if (type == QEvent::WindowActivate && !modal->isAncestorOf(window)) {
                bringBack(modal);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
