// The pictures whose readers alone judge whether they are whole: PNG, TIFF and icons. The extension is taken
// from the signature the input starts with; inputs with none rotate through the kinds.
#include "FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString extension;
    if (size >= 4 && std::memcmp(data, "\x89PNG", 4) == 0)
        extension = QStringLiteral("png");
    else if (size >= 4
            && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0))
        extension = size % 2 ? QStringLiteral("tif") : QStringLiteral("TIFF");
    else if (size >= 4 && std::memcmp(data, "\0\0\1\0", 4) == 0)
        extension = QStringLiteral("ico");
    else
        extension = QStringList { QStringLiteral("png"), QStringLiteral("tif"),
                QStringLiteral("ico") }[int(size % 3)];
    FuzzSupport::decode(data, size, extension, size % 2 == 1);
    return 0;
}
