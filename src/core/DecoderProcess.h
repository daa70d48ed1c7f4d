#pragma once

#include "LoadedPicture.h"

#include <QString>

// Decodes pictures in a child process of their own, so that a picture that
// crashes, hangs or takes over a decoding library takes nothing of the user's
// work with it. The child gets the opened file (it opens nothing by name), runs
// under resource limits, Landlock and a system-call filter, and writes the pixel
// rows into a shared memory segment that becomes the picture here without a copy.
// Its answer is a code, checked before anything is taken from it; a child that
// dies, runs past the time bound or answers nonsense ends in one error text naming
// the file. One decoding is a DecoderJob; these are the settings all jobs share.
namespace DecoderProcess {

// The decoder program; by default the one InstallLayout finds.
QString program();
void setProgram(const QString &path);

// How long a picture may take to decode, in milliseconds (30 s by default).
int timeLimit();
void setTimeLimit(int milliseconds);

// For tests: makes the decoder misbehave once sandboxed, as one taken over by a
// hostile picture might ("crash", "hang", "halfway", "hog", "open", "flood:<path>",
// "font:<path>", "stderr", "stat:<path>", "environment", "unfiltered-open:<path>";
// see the decoder program). Empty for none.
void setMisbehaviour(const QString &what);
QString misbehaviour();

// Decodes the picture in the open file `fd` as a picture of kind `extension`;
// `name` is the file name the messages give. Runs the event loop until it is done.
LoadedPicture decode(int fd, const QString &extension, const QString &name);

} // namespace DecoderProcess
