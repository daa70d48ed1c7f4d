// The settings reader: any bytes as the file, asked for the keys the program reads
// and for the first key the file itself names. The integer rule is also checked
// against every 32-bit value the input spells, in each notation it accepts.
#include "FuzzSupport.h"
#include "IniFile.h"
#include "SettingsFile.h"

#include <QtEndian>

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

namespace {

void checkIntegerRule(int value)
{
    const qint64 wide = value;
    const QString magnitude = QString::number(qAbs(wide), 16);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const QStringList spellings = {
        QString::number(value),
        QStringLiteral(" \t") + QString::number(value),
        sign + QStringLiteral("0x") + magnitude,
        sign + QStringLiteral("0X") + magnitude.toUpper(),
        sign + QStringLiteral("x") + magnitude,
        sign + QStringLiteral("$") + magnitude,
    };
    for (const QString &text : spellings) {
        int parsed = ~value;
        FuzzSupport::check(parseIniInteger(text, &parsed) && parsed == value,
                "a valid 32-bit integer was not read back");
    }
    // One past the range either way is no valid integer.
    int untouched = 7;
    const QString beyond = QString::number(value < 0 ? wide - 0x100000000LL : wide + 0x100000000LL);
    FuzzSupport::check(!parseIniInteger(beyond, &untouched) && untouched == 7,
            "a number past 32 bits was taken");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = FuzzSupport::bytes(data, size);
    const IniFile ini = IniFile::fromText(text);

    const QString main = QStringLiteral("MainWindow");
    const QString tags = QStringLiteral("TagListWindow");
    for (const char *key : { "Left ", "Top " })
        ini.readInteger(main, QString::fromLatin1(key), -1);
    for (const char *key : { "TLWLeft ", "TLWTop ", "TLWWidth ", "TLWHeight " })
        ini.readInteger(tags, QString::fromLatin1(key), -1);
    for (const char *key : { "Shape ", "Letter " })
        SettingsFile::startsWith(ini.readString(main, QString::fromLatin1(key), QString()), u'c');
    SettingsFile::startsWith(ini.readString(tags, QStringLiteral("TLWOpen "), QString()), u't');

    // The first "[section]" and the first "key=" after it, asked for in other letter
    // cases and with blanks around them, are found.
    const QString all = QString::fromUtf8(text);
    const qsizetype open = all.indexOf(u'[');
    const qsizetype close = all.indexOf(u']', open + 1);
    const qsizetype lineEnd = all.indexOf(u'\n', close + 1);
    const qsizetype equals = all.indexOf(u'=', lineEnd + 1);
    if (open >= 0 && close > open && lineEnd > close && equals > lineEnd
            && !all.mid(open, equals - open).contains(u'\r')) {
        const QString section = all.mid(open + 1, close - open - 1);
        const QString key = all.mid(lineEnd + 1, equals - lineEnd - 1);
        const bool plain = all.left(open).trimmed().isEmpty() && !section.contains(u'\n')
                && !key.contains(u'\n') && !key.contains(u'[') && !key.trimmed().isEmpty()
                && !key.trimmed().startsWith(u'[') && !text.contains('\0');
        // Letter case is compared by folding, which only ASCII round-trips through upper
        // and lower case for certain.
        const auto ascii = [](const QString &s) {
            return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
        };
        if (plain && ascii(section) && ascii(key)) {
            const QString found = ini.readString(QStringLiteral(" ") + section.toUpper() + u'\t',
                    key.toLower() + u' ', QString());
            FuzzSupport::check(!found.isNull(), "a key the file names was not found");
        }
    }

    if (size >= 4)
        checkIntegerRule(qFromLittleEndian<qint32>(data));
    int value = 0;
    parseIniInteger(all, &value);
    return 0;
}
