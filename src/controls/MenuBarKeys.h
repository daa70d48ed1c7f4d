#pragma once

#include <QObject>

class QMenuBar;

// Brings a window's menu bar to the keyboard as desktops do: F10, or Alt pressed
// and released with no other key in between, opens the first menu. The arrows then
// move from menu to menu; Esc closes the menu, leaving its name highlighted, and a
// second Esc leaves the menu bar and gives the focus back. The menus' accelerators
// (Alt and a letter) stay as they are.
class MenuBarKeys : public QObject
{
    Q_OBJECT
public:
    explicit MenuBarKeys(QMenuBar *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inWindow(QObject *watched) const;
    void openFirstMenu();

    QMenuBar *m_bar;
    bool m_altAlone = false; // Alt is down and nothing else has happened since
};
