// The pictures that go through our own completeness checks before Qt's readers:
// BMP, JPEG and GIF. The extension is taken from the signature the input starts with,
// so that mutations of a seed stay with its decoder; inputs with none rotate through
// the three kinds.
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
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        extension = QStringLiteral("bmp");
    else if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8)
        extension = size % 2 ? QStringLiteral("jpg") : QStringLiteral("JPEG");
    else if (size >= 3 && std::memcmp(data, "GIF", 3) == 0)
        extension = QStringLiteral("gif");
    else
        extension = QStringList { QStringLiteral("bmp"), QStringLiteral("jpg"),
                QStringLiteral("gif") }[int(size % 3)];
    FuzzSupport::decode(data, size, extension, size % 2 == 1);
    return 0;
}
