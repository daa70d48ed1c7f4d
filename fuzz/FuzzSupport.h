#pragma once

#include "PictureLoader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every harness shares: a quiet application on the offscreen platform, the
// input as a file, and the checks whose failure is a finding.
namespace FuzzSupport {

// Call from LLVMFuzzerInitialize: creates the application (fonts for the metafile
// renderers) and silences Qt's warnings unless ZONEFOLD_FUZZ_VERBOSE is set.
void start(int *argc, char ***argv);

// True when the environment variable is set to anything but "" or "0".
bool flag(const char *name);

QByteArray bytes(const uint8_t *data, size_t size);

// Stops the run with `what` when `condition` fails, so that libFuzzer keeps the input.
void check(bool condition, const char *what);

// Decodes the input through PictureDecoder::decode (what the decoder process runs) from an anonymous in-memory file,
// as the program does with an opened picture, and checks what any load promises: a
// picture within the size limits in one of the painted formats, or no picture and a
// message naming the file. With `callerAllocates` the image is handed to an
// allocator of the caller's, as a decoder process does.
LoadedPicture decode(const uint8_t *data, size_t size, const QString &extension,
        bool callerAllocates);

} // namespace FuzzSupport
