#include "InputHold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

InputHold::InputHold()
{
    qApp->installEventFilter(this);
}

InputHold::~InputHold()
{
    qApp->removeEventFilter(this);
}

void InputHold::allow(QWidget *window)
{
    m_allowed = window;
}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        break;
    default:
        return false;
    }
    // Widgets get the input of their windows handed down; that is where it stops.
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (m_allowed && (widget == m_allowed || m_allowed->isAncestorOf(widget)))
        return false;
    // Taken: a shortcut that is overridden does not fire, and the key that follows
    // is held off like any other.
    event->accept();
    if (event->type() == QEvent::Close || event->type() == QEvent::DragEnter
            || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)
        event->ignore();
    return true;
}
