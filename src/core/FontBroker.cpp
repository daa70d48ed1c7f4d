/*
 * Serves font files to the decoder over a socket. The child's request() sends an absolute path and
 * waits for one byte, 'y' with a descriptor attached or 'n' alone. The parent's serve() reads a
 * request without blocking, passes it to openFont() and answers without blocking. openFont()
 * resolves the name once into a handle, checks the handle's kernel path against the font folders,
 * and hands over a reopened descriptor only after checking its identity and first bytes.
 */
#include "FontBroker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FontBroker {
namespace {

// Buffers hold one byte more than this, so a message longer than any accepted path can be told
// from one that exactly fits.
constexpr size_t MaxPath = 4096;

// The font folders as the file system has them (links resolved), each with a
// trailing separator.
const QList<QByteArray> &fontFolders()
{
    // Computed once per process; a folder that does not exist resolves to empty and is dropped,
    // and so is root, since every path starts with it.
    static const QList<QByteArray> folders = [] {
        QStringList candidates;
        for (const QString &data :
                QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            candidates << data + QStringLiteral("/fonts");
        candidates << QDir::homePath() + QStringLiteral("/.fonts");
        QList<QByteArray> resolved;
        for (const QString &folder : candidates) {
            const QString real = QFileInfo(folder).canonicalFilePath();
            if (!real.isEmpty() && real != QStringLiteral("/"))
                resolved << QFile::encodeName(real) + '/';
        }
        return resolved;
    }();
    return folders;
}

// Where the opened file really is, as the kernel names it.
QByteArray realPathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[MaxPath + 1];
    const ssize_t length = readlink(link, target, MaxPath);
    // A length of MaxPath or more may be truncated, so it counts as failure.
    if (length <= 0 || size_t(length) >= MaxPath)
        return QByteArray();
    return QByteArray(target, length);
}

bool inFontFolder(const QByteArray &real)
{
    // A path with dot segments cannot be judged by prefix, so it is refused rather than
    // normalised.
    if (!real.startsWith('/') || real.contains("/../") || real.contains("/./"))
        return false;
    for (const QByteArray &folder : fontFolders()) {
        if (real.startsWith(folder))
            return true;
    }
    return false;
}

bool startsLikeFont(int fd)
{
    char head[16] {};
    // A file shorter than 16 bytes is refused, even when a signature would fit in it.
    if (pread(fd, head, sizeof head, 0) != qint64(sizeof head))
        return false;
    using namespace std::string_view_literals;
    static constexpr std::string_view signatures[] = {
        "\0\1\0\0"sv, "true"sv, "typ1"sv, "OTTO"sv, "ttcf"sv, "wOFF"sv, "wOF2"sv, // sfnt, WOFF
        "%!PS-AdobeFont"sv, "%!FontType1"sv, "\x80\x01"sv, // Type 1, text and binary
        "\001fcp"sv, "STARTFONT"sv, // PCF and BDF bitmaps
    };
    const std::string_view start(head, sizeof head);
    for (const std::string_view signature : signatures) {
        if (start.substr(0, signature.size()) == signature)
            return true;
    }
    return false;
}

bool sendAnswer(int socket, int fd, bool &stuck)
{
    char status = fd >= 0 ? 'y' : 'n';
    iovec part { &status, 1 };
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    }
    ssize_t sent;
    do
        sent = sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    // Only a full socket counts as stuck; any other send error returns false, which serve()
    // reports as Closed.
    stuck = sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    return sent == 1;
}

} // namespace

int openFont(const QByteArray &path)
{
    if (path.isEmpty() || path.contains('\0') || !path.startsWith('/')
            || size_t(path.size()) > MaxPath)
        return -1;
    // A handle on whatever the name leads to now, without opening it: a device or
    // a pipe is never opened for real.
    const int handle = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (handle < 0)
        return -1;
    struct stat info
    {
    };
    int fd = -1;
    if (fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && inFontFolder(realPathOf(handle))) {
        // Opened again through the handle: the same file, whatever the name means by now.
        char same[64];
        std::snprintf(same, sizeof same, "/proc/self/fd/%d", handle);
        fd = ::open(same, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    ::close(handle);
    struct stat opened
    {
    };
    // The reopened file must be the one the handle was checked as, by device and inode, and must
    // start like a font; otherwise -1.
    if (fd >= 0
            && (fstat(fd, &opened) != 0 || opened.st_dev != info.st_dev
                    || opened.st_ino != info.st_ino || !startsLikeFont(fd))) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

Served serve(int socket)
{
    char path[MaxPath + 1];
    ssize_t got;
    do
        got = recv(socket, path, MaxPath + 1, MSG_DONTWAIT);
    while (got < 0 && errno == EINTR);
    // Nothing waiting on the non-blocking socket is not an error; zero bytes means the child
    // closed its end.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return Served::Waiting;
    if (got <= 0)
        return Served::Closed;
    // A message of MaxPath + 1 bytes is longer than any accepted path and is answered 'n'.
    const int fd = size_t(got) <= MaxPath ? openFont(QByteArray(path, got)) : -1;
    bool stuck = false;
    const bool answered = sendAnswer(socket, fd, stuck);
    // The descriptor passed with SCM_RIGHTS arrives as a new one in the child, so the parent's
    // copy is closed either way.
    if (fd >= 0)
        ::close(fd);
    if (stuck)
        return Served::Stuck;
    return answered ? Served::Answered : Served::Closed;
}

int request(int socket, const QByteArray &path)
{
    if (path.isEmpty() || size_t(path.size()) > MaxPath)
        return -1;
    // The path goes without a terminating zero; the parent takes the message's length as the
    // path's.
    if (send(socket, path.constData(), size_t(path.size()), MSG_NOSIGNAL) != path.size())
        return -1;
    char status = 0;
    iovec part { &status, 1 };
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    do
        got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    // A refusal carries no descriptor, so any answer but 'y' ends here.
    if (got != 1 || status != 'y')
        return -1;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header;
            header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
            return fd;
        }
    }
    return -1;
}

} // namespace FontBroker
