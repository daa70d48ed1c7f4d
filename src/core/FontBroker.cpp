#include "FontBroker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace FontBroker {
namespace {

constexpr size_t MaxPath = 4096;

QStringList fontFolders()
{
    QStringList folders;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/fonts");
    folders << QDir::homePath() + QStringLiteral("/.fonts");
    QStringList canonical;
    for (const QString &folder : folders) {
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        if (!resolved.isEmpty())
            canonical << resolved + QLatin1Char('/');
    }
    return canonical;
}

bool sendAnswer(int socket, int fd)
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
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == 1;
}

} // namespace

bool isFontFile(const QString &path)
{
    const QFileInfo file(path);
    const QString resolved = file.canonicalFilePath();
    if (resolved.isEmpty() || !QFileInfo(resolved).isFile())
        return false;
    static const QStringList folders = fontFolders();
    for (const QString &folder : folders) {
        if (resolved.startsWith(folder))
            return true;
    }
    return false;
}

bool serve(int socket)
{
    char path[MaxPath + 1];
    ssize_t got;
    do
        got = recv(socket, path, MaxPath, 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return false;
    const QByteArray asked(path, got);
    int fd = -1;
    if (!asked.contains('\0') && isFontFile(QFile::decodeName(asked)))
        fd = ::open(asked.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    const bool answered = sendAnswer(socket, fd);
    if (fd >= 0)
        ::close(fd);
    return answered;
}

int request(int socket, const QByteArray &path)
{
    if (path.isEmpty() || size_t(path.size()) > MaxPath)
        return -1;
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
    if (got != 1 || status != 'y')
        return -1;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
            return fd;
        }
    }
    return -1;
}

} // namespace FontBroker
