// Windows metafiles. By default only our own reading of them: the header, the walk
// over every record to the end-of-file record, and the size the header claims, which
// decide whether a library ever sees the bytes. With ZONEFOLD_FUZZ_RENDER=1 the whole
// load, libwmf and libemf2svg included, to find the faults the decoder process has
// to contain (known ones crash or hang there; not for CI).
#include "FuzzSupport.h"
#include "MetafileRenderer.h"

#include <QtEndian>

namespace {

bool renders = false;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv);
    renders = FuzzSupport::flag("ZONEFOLD_FUZZ_RENDER");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const quint32 first = size >= 4 ? qFromLittleEndian<quint32>(data) : 0;
    const quint16 type = size >= 2 ? qFromLittleEndian<quint16>(data) : 0;
    bool wmf;
    if (first == 0x9AC6CDD7 || (first != 1 && (type == 1 || type == 2)))
        wmf = true;
    else if (first == 1)
        wmf = false;
    else
        wmf = size % 2 == 0;

    if (renders) {
        const LoadedPicture loaded = FuzzSupport::decode(
                data, size, wmf ? QStringLiteral("wmf") : QStringLiteral("emf"), false);
        FuzzSupport::check(!loaded.ok()
                        || loaded.image.format() == QImage::Format_ARGB32_Premultiplied,
                "a metafile drawn without transparency");
        return 0;
    }

    const MetafileRenderer metafile(
            wmf ? MetafileRenderer::Kind::Wmf : MetafileRenderer::Kind::Emf,
            FuzzSupport::bytes(data, size));
    FuzzSupport::check(!metafile.isComplete() || metafile.isMetafile(),
            "records were walked in data that is no metafile");
    FuzzSupport::check(metafile.isComplete() || metafile.size().isEmpty(),
            "a size was claimed for a metafile whose records run past its data");
    return 0;
}
