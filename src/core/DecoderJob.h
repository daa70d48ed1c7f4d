#pragma once

#include "LoadedPicture.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// One picture decoded in a decoder process, while the event loop goes on: the
// child's answer, its font requests and its end arrive as events, so the thread
// that started the job never waits on the child. It ends in finished(), with the
// picture or the reason there is none, when the child is done, has misbehaved or
// run out of time, or when the job is cancelled.
class DecoderJob : public QObject
{
    Q_OBJECT
public:
    // Starts decoding the open file `fd` (the job takes a duplicate) as a picture of
    // kind `extension`; `name` is the file name its messages give.
    DecoderJob(int fd, const QString &extension, const QString &name, QObject *parent = nullptr);
    // A job that has ended before it began, with `result`; finished() still comes
    // from the event loop.
    explicit DecoderJob(const LoadedPicture &result, QObject *parent = nullptr);
    ~DecoderJob() override;

    bool isFinished() const { return m_finished; }
    const LoadedPicture &result() const { return m_result; }
    // The thousandths of the picture's rows decoded so far; -1 while the decoder
    // tells nothing (metafiles, and the kinds Qt's readers decode).
    int progress() const;
    // The first few kilobytes the child wrote to its standard error.
    QByteArray diagnostics() const { return m_diagnostics; }

    // Ends the child at once; the job finishes as cancelled.
    void cancel();
    // Runs the event loop until the job has finished.
    void waitForFinished();

signals:
    void finished();

private:
    void start(int fd);
    void readReply();
    void serveFonts();
    void readDiagnostics();
    void childEnded();
    void conclude();
    void fail(PictureKinds::Failure failure = PictureKinds::Failure::NotLoaded);
    void finish(const LoadedPicture &result);
    void release();

    QString m_extension;
    QString m_name;
    LoadedPicture m_result;
    bool m_finished = false;
    bool m_starting = false;

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
    int m_pidFd = -1;
    int m_replyFd = -1;
    int m_fontsFd = -1;
    int m_errorsFd = -1;
    int m_segmentFd = -1;
    const std::atomic<quint32> *m_progress = nullptr;

    QByteArray m_reply;
    bool m_replyEnded = false;
    bool m_malformed = false;
    int m_fontRequests = 0;
    QByteArray m_diagnostics;

    QSocketNotifier *m_replyNotifier = nullptr;
    QSocketNotifier *m_fontsNotifier = nullptr;
    QSocketNotifier *m_errorsNotifier = nullptr;
    QSocketNotifier *m_endNotifier = nullptr;
    QTimer *m_deadline = nullptr;
    QTimer *m_endPoll = nullptr;
};
