#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// Keeps the open modal dialog where the user can see it. Window managers offer
// minimise on every resizable dialog, whatever its hints ask for; a minimised
// modal dialog would leave the program with nothing to answer, its main window
// disabled. The dialog comes back, restored and raised over the others, when it is
// minimised and when the user activates a window it blocks.
class ModalKeeper : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Watches every window of the application from now on.
    explicit ModalKeeper(QObject *parent);
    ~ModalKeeper() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
