#pragma once

#include <QtGlobal>

// The decoder process's confinement, entered once the libraries it needs are
// loaded and before the first byte of the picture is read: resource limits (no core
// dumps, bounded address space, processor time and file size, few descriptors) and
// a system-call filter that allows what decoding needs (reading the picture,
// memory, threads, the reply, font files handed over the font socket) and kills the
// process on anything else: no open, no socket, no exec.
namespace Sandbox {

// The descriptors the process may write to or size: the reply pipe, the shared
// segment and the font socket. `pictureBytes` is the size of the picture's file.
bool enter(qint64 pictureBytes, int replyFd, int segmentFd, int fontFd);

} // namespace Sandbox
