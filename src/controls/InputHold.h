#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// While it lives, the user's input to the program's windows is held off, as a
// modal dialog holds it off the windows it blocks: clicks, keys (shortcuts
// included), the wheel, drops and close requests reach none of them, while they
// still repaint and answer the window manager. Only the window allowed (and what
// lies in it) takes input.
class InputHold : public QObject
{
    Q_OBJECT
public:
    InputHold();
    ~InputHold() override;

    void allow(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_allowed;
};
