#pragma once

#include <QByteArray>

// The decoder process may open no file, but drawing a metafile's text needs font
// files that cannot be known before the picture is read. The child asks the parent
// for them over a socket; the parent hands over an open descriptor only for a font
// file that lies, as actually opened, in one of the system's or the user's font
// folders. The parent never waits on the child.
namespace FontBroker {

enum class Served {
    Answered, // a request was answered (with a font or a refusal)
    Waiting, // no request is waiting
    Closed, // the child closed its end, or the socket broke
    Stuck, // the answer could not be sent: the child does not take its answers
};

// In the parent: answers the request waiting on `socket`, which does not block.
Served serve(int socket);

// In the child: the font file at `path`, opened read-only, or -1.
int request(int socket, const QByteArray &path);

// The file at the absolute `path`, opened read-only, when what was opened is a
// regular file inside a font folder that starts like a font (TrueType, OpenType,
// WOFF, Type 1, PCF or BDF); otherwise -1. Judged by the opened file, not by the
// name, so that links swapped in meanwhile change nothing.
int openFont(const QByteArray &path);

} // namespace FontBroker
