#include "MenuBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

MenuBarKeys::MenuBarKeys(QMenuBar *bar)
    : QObject(bar)
    , m_bar(bar)
{
    qApp->installEventFilter(this);
}

bool MenuBarKeys::inWindow(QObject *watched) const
{
    return static_cast<QWidget *>(watched)->window() == m_bar->window() && m_bar->isVisible()
            && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

void MenuBarKeys::openFirstMenu()
{
    for (QAction *action : m_bar->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            m_bar->setActiveAction(action);
            return;
        }
    }
}

bool MenuBarKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Input comes to the window first, then to the widget: the widget's is the one.
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Qt's menu bar has a lone-Alt handling of its own, which on X never sees
        // the Alt it waits for (the key comes without its modifier) and elsewhere
        // would answer the same key a second time. It never gets the key.
        auto *key = static_cast<QKeyEvent *>(event);
        return key->key() == Qt::Key_Alt && inWindow(watched);
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->isAutoRepeat())
            return false;
        const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::AltModifier;
        if (key->key() == Qt::Key_Alt) {
            m_altAlone = others == Qt::NoModifier && inWindow(watched);
            return false;
        }
        m_altAlone = false;
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier && inWindow(watched)) {
            openFirstMenu();
            return true;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Alt || key->isAutoRepeat() || !m_altAlone)
            return false;
        m_altAlone = false;
        if (!inWindow(watched))
            return false;
        openFirstMenu();
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
        m_altAlone = false;
        return false;
    default:
        return false;
    }
}
