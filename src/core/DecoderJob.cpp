#include "DecoderJob.h"

#include "DecoderProcess.h"
#include "DecoderReply.h"
#include "FontBroker.h"
#include "InstallLayout.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using PictureKinds::Failure;

// The descriptors the child finds its work on.
constexpr int ChildPicture = 0;
constexpr int ChildReply = 1;
constexpr int ChildErrors = 2;
constexpr int ChildSegment = 3;
constexpr int ChildFonts = 4;
constexpr int ChildProgress = 5;

// Font requests one picture may make: far more than any metafile's text needs.
constexpr int MaxFontRequests = 4096;
// Of the child's standard error, this much is kept.
constexpr qsizetype DiagnosticsBytes = 4096;
constexpr size_t ProgressBytes = 4096;

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// `fd` moved above the descriptors the child gets its work on, so that no move in
// the child overwrites one still to be moved.
int raised(int fd)
{
    if (fd < 0 || fd > ChildProgress)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, ChildProgress + 1);
    ::close(fd);
    return moved;
}

bool setNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The child's environment: only what the libraries it loads look at (where
// fontconfig finds its configuration and the user's fonts, the text encoding, and
// the sanitizers' settings in builds that have them). Nothing else of the user's
// session, no tokens, no display.
std::vector<QByteArray> childEnvironment()
{
    static const char *const kept[] = { "HOME", "LANG", "LC_ALL", "LC_CTYPE", "XDG_CONFIG_HOME",
        "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME", "FONTCONFIG_FILE",
        "FONTCONFIG_PATH", "QT_PLUGIN_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" };
    std::vector<QByteArray> environment;
    for (const char *name : kept) {
        if (const char *value = getenv(name))
            environment.push_back(QByteArray(name) + '=' + value);
    }
    return environment;
}

pid_t spawn(const QString &program, const QStringList &arguments, const int (&fds)[6])
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int child = 0; child < 6; ++child)
        posix_spawn_file_actions_adddup2(&actions, fds[child], child);
    posix_spawn_file_actions_addclosefrom_np(&actions, ChildProgress + 1);

    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> storage { path };
    for (const QString &argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environment = childEnvironment();
    std::vector<char *> envp;
    for (QByteArray &item : environment)
        envp.push_back(item.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int failed
            = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

enum class Read { Data, Waiting, Ended };

// Reads what the pipe `fd` has now, a few chunks at a time, so that a child that
// writes without end holds nothing up; `take` gets each piece and stops the
// reading by answering false.
Read readAvailable(int fd, const std::function<bool(const char *, qsizetype)> &take)
{
    for (int chunk = 0; chunk < 16; ++chunk) {
        char buffer[16384];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Read::Waiting;
        if (got <= 0)
            return Read::Ended;
        if (!take(buffer, got))
            break;
    }
    return Read::Data;
}

// A child that was killed is reaped once it has gone, from the event loop.
void reapLater(pid_t pid, int pidFd)
{
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid || !QCoreApplication::instance()) {
        if (pidFd >= 0)
            ::close(pidFd);
        if (QCoreApplication::instance())
            return;
        waitpid(pid, &status, 0);
        return;
    }
    if (pidFd >= 0) {
        auto *gone
                = new QSocketNotifier(pidFd, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(gone, &QSocketNotifier::activated, gone, [gone, pid, pidFd] {
            int status = 0;
            waitpid(pid, &status, WNOHANG);
            gone->setEnabled(false);
            ::close(pidFd);
            gone->deleteLater();
        });
        return;
    }
    auto *poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, pid] {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            poll->deleteLater();
    });
    poll->start(50);
}

} // namespace

DecoderJob::DecoderJob(int fd, const QString &extension, const QString &name, QObject *parent)
    : QObject(parent)
    , m_extension(extension)
    , m_name(name)
{
    m_starting = true;
    start(fd);
    m_starting = false;
}

DecoderJob::DecoderJob(const LoadedPicture &result, QObject *parent)
    : QObject(parent)
{
    m_finished = true;
    m_result = result;
    QTimer::singleShot(0, this, &DecoderJob::finished);
}

DecoderJob::~DecoderJob()
{
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, SIGKILL);
    release();
}

int DecoderJob::progress() const
{
    const quint32 told = m_progress ? m_progress->load(std::memory_order_relaxed) : 0;
    return told >= 1 && told <= 1001 ? int(told) - 1 : -1;
}

void DecoderJob::start(int fd)
{
    const QString decoder = DecoderProcess::program();
    if (decoder.isEmpty() || !InstallLayout::trustedProgram(decoder)) {
        fail();
        return;
    }

    int picture = raised(fcntl(fd, F_DUPFD_CLOEXEC, ChildProgress + 1));
    m_segmentFd = raised(memfd_create("zonefold-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    // The progress page is the child's to write and ours to read, and it can
    // neither grow nor shrink under our mapping.
    int progress = raised(memfd_create("zonefold-progress", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (progress >= 0
            && (ftruncate(progress, off_t(ProgressBytes)) != 0
                    || fcntl(progress, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL)
                            != 0))
        closeFd(progress);
    if (progress >= 0) {
        void *page = mmap(nullptr, ProgressBytes, PROT_READ, MAP_SHARED, progress, 0);
        if (page != MAP_FAILED)
            m_progress = static_cast<const std::atomic<quint32> *>(page);
    }
    int reply[2] = { -1, -1 };
    int errors[2] = { -1, -1 };
    int fonts[2] = { -1, -1 };
    const bool made = pipe2(reply, O_CLOEXEC) == 0 && pipe2(errors, O_CLOEXEC) == 0
            && socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fonts) == 0;
    m_replyFd = reply[0];
    m_errorsFd = errors[0];
    m_fontsFd = fonts[0];
    int childEnds[6];
    childEnds[ChildPicture] = picture;
    childEnds[ChildReply] = raised(reply[1]);
    childEnds[ChildErrors] = raised(errors[1]);
    childEnds[ChildSegment] = m_segmentFd;
    childEnds[ChildFonts] = raised(fonts[1]);
    childEnds[ChildProgress] = progress;
    bool ready = made && m_progress;
    for (int end : childEnds)
        ready = ready && end >= 0;
    ready = ready && setNonBlocking(m_replyFd) && setNonBlocking(m_errorsFd)
            && setNonBlocking(m_fontsFd);

    QStringList arguments { m_extension };
    if (!DecoderProcess::misbehaviour().isEmpty())
        arguments << QStringLiteral("--misbehave=") + DecoderProcess::misbehaviour();
    if (ready)
        m_pid = spawn(decoder, arguments, childEnds);
    // Ours stay: the segment only.
    for (int child = 0; child < 6; ++child) {
        if (child != ChildSegment && childEnds[child] >= 0)
            ::close(childEnds[child]);
    }
    if (m_pid <= 0) {
        fail();
        return;
    }

    m_replyNotifier = new QSocketNotifier(m_replyFd, QSocketNotifier::Read, this);
    connect(m_replyNotifier, &QSocketNotifier::activated, this, &DecoderJob::readReply);
    m_fontsNotifier = new QSocketNotifier(m_fontsFd, QSocketNotifier::Read, this);
    connect(m_fontsNotifier, &QSocketNotifier::activated, this, &DecoderJob::serveFonts);
    m_errorsNotifier = new QSocketNotifier(m_errorsFd, QSocketNotifier::Read, this);
    connect(m_errorsNotifier, &QSocketNotifier::activated, this, &DecoderJob::readDiagnostics);
    // The child's end is an event too where the kernel gives a descriptor for it;
    // otherwise it is looked for now and then.
    m_pidFd = int(syscall(SYS_pidfd_open, m_pid, 0));
    if (m_pidFd >= 0) {
        m_endNotifier = new QSocketNotifier(m_pidFd, QSocketNotifier::Read, this);
        connect(m_endNotifier, &QSocketNotifier::activated, this, &DecoderJob::childEnded);
    } else {
        m_endPoll = new QTimer(this);
        connect(m_endPoll, &QTimer::timeout, this, &DecoderJob::childEnded);
        m_endPoll->start(10);
    }
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] { fail(); });
    m_deadline->start(DecoderProcess::timeLimit());
}

void DecoderJob::readReply()
{
    if (m_finished)
        return;
    const Read read = readAvailable(m_replyFd, [this](const char *data, qsizetype size) {
        m_malformed = m_reply.size() + size > DecoderReply::Bytes;
        if (!m_malformed)
            m_reply.append(data, size);
        return !m_malformed;
    });
    if (m_malformed) {
        fail();
    } else if (read == Read::Ended) {
        m_replyEnded = true;
        m_replyNotifier->setEnabled(false);
    }
}

void DecoderJob::serveFonts()
{
    // A few at a time, so that a child asking without end holds nothing up.
    for (int request = 0; request < 16; ++request) {
        switch (FontBroker::serve(m_fontsFd)) {
        case FontBroker::Served::Answered:
            if (++m_fontRequests > MaxFontRequests) {
                fail();
                return;
            }
            break;
        case FontBroker::Served::Waiting:
            return;
        case FontBroker::Served::Closed:
            m_fontsNotifier->setEnabled(false);
            return;
        case FontBroker::Served::Stuck:
            // It does not take its answers: nothing good is coming.
            fail();
            return;
        }
    }
}

void DecoderJob::readDiagnostics()
{
    if (m_finished)
        return;
    const Read read = readAvailable(m_errorsFd, [this](const char *data, qsizetype size) {
        m_diagnostics.append(data, qMin(size, DiagnosticsBytes - m_diagnostics.size()));
        return true;
    });
    if (read == Read::Ended)
        m_errorsNotifier->setEnabled(false);
}

void DecoderJob::childEnded()
{
    const pid_t done = waitpid(m_pid, &m_status, WNOHANG);
    if (done != m_pid && !(done < 0 && errno != EINTR))
        return;
    m_reaped = true;
    // Reaped by someone else: how it ended is not known, so it did not end well.
    if (done < 0)
        m_status = -1;
    // All that it wrote is in the pipe now, and the pipe has no writer left: a
    // reply that does not end here never will.
    if (!m_replyEnded)
        readReply();
    if (!m_replyEnded)
        m_malformed = true;
    readDiagnostics();
    if (!m_finished)
        conclude();
}

void DecoderJob::conclude()
{
    if (m_malformed || !WIFEXITED(m_status) || WEXITSTATUS(m_status) != 0) {
        fail();
        return;
    }
    struct stat info
    {
    };
    if (fstat(m_segmentFd, &info) != 0) {
        fail();
        return;
    }
    const std::optional<DecoderReply::Reply> reply = DecoderReply::parse(m_reply, info.st_size);
    if (!reply) {
        fail();
        return;
    }
    if (!reply->ok) {
        finish(LoadedPicture::refused(reply->failure, m_name, m_extension, reply->size));
        return;
    }
    // The child is gone; from now on nothing may change the pixels or the size
    // under the picture, and a segment that cannot be made so is not taken.
    const size_t length = size_t(reply->bytesPerLine) * size_t(reply->size.height());
    if (fcntl(m_segmentFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL)
                    != 0
            || (fcntl(m_segmentFd, F_GET_SEALS) & F_SEAL_WRITE) == 0) {
        fail();
        return;
    }
    void *data = mmap(nullptr, length, PROT_READ, MAP_SHARED, m_segmentFd, 0);
    if (data == MAP_FAILED) {
        fail();
        return;
    }
    struct Mapping
    {
        void *data;
        size_t length;
    };
    const auto unmap = [](void *info) {
        auto *mapping = static_cast<Mapping *>(info);
        munmap(mapping->data, mapping->length);
        delete mapping;
    };
    finish(LoadedPicture::loaded(
            QImage(static_cast<const uchar *>(data), reply->size.width(), reply->size.height(),
                    reply->bytesPerLine, reply->format, unmap, new Mapping { data, length })));
}

void DecoderJob::cancel()
{
    if (m_finished)
        return;
    finish(LoadedPicture { QImage(), QString(), Failure::Cancelled, {} });
}

void DecoderJob::fail(Failure failure)
{
    if (!m_finished)
        finish(LoadedPicture::refused(failure, m_name, m_extension));
}

void DecoderJob::finish(const LoadedPicture &result)
{
    m_result = result;
    m_finished = true;
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, SIGKILL);
    release();
    // Whoever started the job has not had the chance to connect yet.
    if (m_starting)
        QTimer::singleShot(0, this, &DecoderJob::finished);
    else
        emit finished();
}

void DecoderJob::release()
{
    for (QSocketNotifier *notifier :
            { m_replyNotifier, m_fontsNotifier, m_errorsNotifier, m_endNotifier })
        delete notifier;
    m_replyNotifier = m_fontsNotifier = m_errorsNotifier = m_endNotifier = nullptr;
    delete m_deadline;
    delete m_endPoll;
    m_deadline = m_endPoll = nullptr;
    if (m_pid > 0 && !m_reaped) {
        // Killed: gone as soon as the kernel has taken it apart.
        reapLater(m_pid, m_pidFd);
        m_pidFd = -1;
        m_reaped = true;
    }
    closeFd(m_pidFd);
    closeFd(m_replyFd);
    closeFd(m_fontsFd);
    closeFd(m_errorsFd);
    closeFd(m_segmentFd);
    if (m_progress) {
        munmap(const_cast<std::atomic<quint32> *>(m_progress), ProgressBytes);
        m_progress = nullptr;
    }
}

void DecoderJob::waitForFinished()
{
    if (m_finished)
        return;
    QEventLoop loop;
    connect(this, &DecoderJob::finished, &loop, &QEventLoop::quit);
    loop.exec();
}
