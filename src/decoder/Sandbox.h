#pragma once

#include <QtGlobal>

// The decoder process's confinement, entered once the libraries it needs are
// loaded and before the first byte of the picture is read, in three layers:
//  - resource limits: no core dumps, bounded address space, processor time and
//    file size, few descriptors;
//  - Landlock, where the kernel has it: no file-system access at all, and no
//    network or signals past the process where the kernel's Landlock goes that far;
//  - a system-call filter that allows what decoding needs (reading the picture and
//    the font files handed over, memory, threads, the reply, font requests) and
//    kills the process on anything else: no open, no socket, no exec.
namespace Sandbox {

// The descriptors the process was given.
struct Descriptors
{
    int picture; // read
    int reply;   // written
    int segment; // sized, mapped
    int fonts;   // font requests and answers
    // Descriptors from this number up may be read: the font files handed over
    // land there.
    int firstReceived;
};

// `pictureBytes` is the size of the picture's file. `filtered` false leaves the
// system-call filter out (for tests of the layers beneath it).
bool enter(qint64 pictureBytes, const Descriptors &descriptors, bool filtered = true);

// The Landlock ABI this kernel offers, 0 for none.
int landlockAbi();

} // namespace Sandbox
