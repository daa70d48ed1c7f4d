#pragma once

#include <QByteArray>
#include <QString>

// The decoder process may open no file, but drawing a metafile's text needs font
// files that cannot be known before the picture is read. The child asks the parent
// for them over a socket; the parent opens a file only when it is a regular file in
// one of the system's or the user's font folders, and passes the open descriptor.
namespace FontBroker {

// In the parent: answers the one request waiting on `socket`. False once the
// socket is closed or broken.
bool serve(int socket);

// In the child: the font file at `path`, opened read-only, or -1.
int request(int socket, const QByteArray &path);

// The file at `path` is a regular file within a font folder (symbolic links
// resolved).
bool isFontFile(const QString &path);

} // namespace FontBroker
