// The link written for a chosen file: the input is the file's path, a line break, and
// the picture's path. Besides not crashing, the link must lead back to the file: from
// the picture's folder, following it reaches the file's full path.
#include "FuzzSupport.h"
#include "RelativeLink.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

namespace {

bool isFolded(const QString &full)
{
    const QStringList parts = QString(full).replace(u'\\', u'/').split(u'/');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part == QLatin1String(".") || part == QLatin1String("..")
                || (part.isEmpty() && i + 1 < parts.size()))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const qsizetype newline = input.indexOf(u'\n');
    const QString target = newline < 0 ? input : input.left(newline);
    const QString base = newline < 0 ? QString() : input.mid(newline + 1);

    const QString fullTarget = fullPathOf(target);
    FuzzSupport::check(fullPathOf(fullTarget) == fullTarget, "a full path is not its own full path");
    FuzzSupport::check(isFolded(fullTarget), "a full path keeps \".\", \"..\" or an empty part");

    const QString link = relativeLink(target, base);
    FuzzSupport::check(!link.contains(u'\\'), "a link written with \"\\\"");

    // Both POSIX paths from the root: the link, read from the picture's folder, is the
    // file.
    const auto posix = [](const QString &path) {
        return path.startsWith(u'/') && !path.contains(u'\\');
    };
    if (posix(target) && posix(base)) {
        const QString picture = fullPathOf(base);
        const QString folder = picture.left(picture.lastIndexOf(u'/') + 1);
        FuzzSupport::check(fullPathOf(folder + link) == fullTarget,
                "the link does not lead from the picture's folder to the file");
    }
    return 0;
}
