/*
 * Holds every Qt message logged while a guard exists. A fatal message instead writes the given
 * line to stderr with raw writes and leaves through _exit(1), skipping all cleanup. The destructor
 * reinstalls the earlier handler and replays the held messages through it, in their order.
 */
#include "DisplayGuard.h"

#include <QList>
#include <QMessageLogContext>
#include <QString>

#include <utility>

#include <unistd.h>

namespace {

struct Held
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previous = nullptr;
QByteArray failureLine;
QList<Held> held;

void writeAll(const QByteArray &bytes)
{
    qsizetype done = 0;
    // Stops at the first write that returns zero or an error.
    while (done < bytes.size()) {
        const ssize_t n
                = ::write(STDERR_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        writeAll(failureLine);
        ::_exit(1);
    }
    held.append({ type, QByteArray(context.category ? context.category : "default"), text });
}

} // namespace

DisplayGuard::DisplayGuard(const QByteArray &line)
{
    failureLine = line;
    previous = qInstallMessageHandler(handler);
}

DisplayGuard::~DisplayGuard()
{
    qInstallMessageHandler(previous);
    const QList<Held> messages = std::exchange(held, {});
    for (const Held &message : messages) {
        // The replayed context keeps only the category; file, line and function are null.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        previous(message.type, context, message.text);
    }
}
