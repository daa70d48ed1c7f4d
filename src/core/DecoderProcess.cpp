#include "DecoderProcess.h"

#include "DecoderReply.h"
#include "FontBroker.h"
#include "InstallLayout.h"
#include "PictureKinds.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace DecoderProcess {
namespace {

// The descriptors the child finds its work on.
constexpr int ChildPicture = 0;
constexpr int ChildReply = 1;
constexpr int ChildSegment = 3;
constexpr int ChildFonts = 4;

struct Settings
{
    QString program;
    int timeLimit = 30000;
    QString misbehaviour;
};

Settings &settings()
{
    static Settings instance;
    return instance;
}

// A file descriptor closed when it goes out of scope.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The child, killed and reaped if it is still there when this goes out of scope.
class Child
{
public:
    explicit Child(pid_t pid) : m_pid(pid) {}
    ~Child()
    {
        if (!m_reaped) {
            ::kill(m_pid, SIGKILL);
            wait(-1);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    void kill() { ::kill(m_pid, SIGKILL); }
    // Waits up to `milliseconds` (forever when negative) for the child to end.
    bool wait(int milliseconds)
    {
        QDeadlineTimer deadline(milliseconds < 0 ? QDeadlineTimer::Forever
                                                 : QDeadlineTimer(milliseconds));
        for (;;) {
            const pid_t done = ::waitpid(m_pid, &m_status, WNOHANG);
            if (done == m_pid || (done < 0 && errno != EINTR)) {
                m_reaped = true;
                return true;
            }
            if (deadline.hasExpired())
                return false;
            ::usleep(1000);
        }
    }
    bool exitedCleanly() const { return m_reaped && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0; }

private:
    pid_t m_pid;
    int m_status = 0;
    bool m_reaped = false;
};

// The pixels, mapped read-only; unmapped with the last picture that shares them.
struct Mapping
{
    void *data;
    size_t length;
};

void unmap(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    munmap(mapping->data, mapping->length);
    delete mapping;
}

QImage mapPicture(int segment, const DecoderReply::Reply &reply)
{
    const size_t length = size_t(reply.bytesPerLine) * size_t(reply.size.height());
    // Nothing can grow or shrink the segment under the picture any more.
    fcntl(segment, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    void *data = mmap(nullptr, length, PROT_READ, MAP_SHARED, segment, 0);
    if (data == MAP_FAILED)
        return {};
    return QImage(static_cast<const uchar *>(data), reply.size.width(), reply.size.height(),
            reply.bytesPerLine, reply.format, unmap, new Mapping { data, length });
}

// `fd` moved above the descriptors the child gets its work on, so that no move in
// the child overwrites one still to be moved.
int raised(int fd)
{
    if (fd < 0 || fd > ChildFonts)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, ChildFonts + 1);
    ::close(fd);
    return moved;
}

pid_t spawn(const QString &program, const QStringList &arguments, int picture, int reply,
        int segment, int fonts)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, picture, ChildPicture);
    posix_spawn_file_actions_adddup2(&actions, reply, ChildReply);
    posix_spawn_file_actions_adddup2(&actions, segment, ChildSegment);
    posix_spawn_file_actions_adddup2(&actions, fonts, ChildFonts);
    posix_spawn_file_actions_addclosefrom_np(&actions, ChildFonts + 1);

    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> storage { path };
    for (const QString &argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

} // namespace

QString program()
{
    if (settings().program.isEmpty()) {
        settings().program = InstallLayout::decoderProgram(
                QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    }
    return settings().program;
}

void setProgram(const QString &path)
{
    settings().program = path;
}

int timeLimit()
{
    return settings().timeLimit;
}

void setTimeLimit(int milliseconds)
{
    settings().timeLimit = milliseconds;
}

void setMisbehaviour(const QString &what)
{
    settings().misbehaviour = what;
}

LoadedPicture decode(int fd, const QString &extension, const QString &name)
{
    const LoadedPicture failed { QImage(), PictureKinds::notLoadedText(name) };
    const QString decoder = program();
    if (decoder.isEmpty() || !InstallLayout::trustedProgram(decoder))
        return failed;

    Fd segment(raised(memfd_create("zonefold-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING)));
    int replyPipe[2];
    if (segment.get() < 0 || pipe2(replyPipe, O_CLOEXEC) != 0)
        return failed;
    Fd replyRead(replyPipe[0]);
    Fd replyWrite(raised(replyPipe[1]));
    int fontPair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fontPair) != 0)
        return failed;
    Fd fontsHere(fontPair[0]);
    Fd fontsThere(raised(fontPair[1]));

    QStringList arguments { extension, name };
    if (!settings().misbehaviour.isEmpty())
        arguments << QStringLiteral("--misbehave=") + settings().misbehaviour;
    Fd picture(fcntl(fd, F_DUPFD_CLOEXEC, ChildFonts + 1));
    if (picture.get() < 0 || replyWrite.get() < 0 || fontsThere.get() < 0)
        return failed;
    const pid_t pid = spawn(decoder, arguments, picture.get(), replyWrite.get(), segment.get(),
            fontsThere.get());
    if (pid < 0)
        return failed;
    Child child(pid);
    replyWrite.reset();
    fontsThere.reset();

    // Serve font requests and take the answer until the child closes its end.
    QByteArray message;
    bool malformed = false;
    QDeadlineTimer deadline(settings().timeLimit);
    bool open = true;
    while (open) {
        if (deadline.hasExpired()) {
            child.kill();
            return failed;
        }
        pollfd watched[2] = { { replyRead.get(), POLLIN, 0 }, { fontsHere.get(), POLLIN, 0 } };
        const int ready = ::poll(watched, fontsHere.get() >= 0 ? 2 : 1,
                int(qMin<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno != EINTR)
            return failed;
        if (ready <= 0)
            continue;
        if (watched[1].revents & POLLIN) {
            if (!FontBroker::serve(fontsHere.get()))
                fontsHere.reset();
        } else if (watched[1].revents & (POLLHUP | POLLERR)) {
            fontsHere.reset();
        }
        if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t got = ::read(replyRead.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                open = false;
            } else if (message.size() + got > DecoderReply::HeaderBytes + DecoderReply::MaxTextBytes) {
                malformed = true;
                open = false;
            } else {
                message.append(buffer, got);
            }
        }
    }
    if (malformed) {
        child.kill();
        return failed;
    }
    const qint64 remaining = deadline.remainingTime();
    if (!child.wait(int(qMax<qint64>(0, remaining)))) {
        child.kill();
        return failed;
    }
    if (!child.exitedCleanly())
        return failed;

    struct stat info {};
    if (fstat(segment.get(), &info) != 0)
        return failed;
    const std::optional<DecoderReply::Reply> reply = DecoderReply::parse(message, info.st_size);
    if (!reply)
        return failed;
    if (!reply->ok)
        return LoadedPicture { QImage(), reply->error };
    const QImage image = mapPicture(segment.get(), *reply);
    if (image.isNull())
        return failed;
    return LoadedPicture { image, QString() };
}

} // namespace DecoderProcess
