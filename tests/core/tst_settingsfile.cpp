/*
 * Exercises SettingsFile: where the settings file goes (pathIn, locate, userFolder), how its
 * folders are made (makeFolder), the exact text it writes (text), how write replaces or refuses
 * what is already at the path, and the value helpers trimmed and startsWith, with IniFile reading
 * back what was written. Writes whose result depends on permissions, or that could hang, go
 * through writeInChild, which forks, drops to the user "nobody" when asked and the test runs as
 * root, and reports an Outcome once the child exits or is killed after a minute. Several cases
 * compare a folder's entries before and after to show that a write leaves nothing stray behind.
 */
#include "IniFile.h"
#include "SettingsFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A marker instead of empty bytes, so a missing file never compares equal to an expected empty
    // or old content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte went out.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Fixed values whose text several tests compare; readsBackWhatItWrote counts on the tag height 155
// and the shape "circle".
Settings sample()
{
    Settings s;
    s.left = 355;
    s.top = 182;
    s.shape = QStringLiteral("circle");
    s.smallLetter = true;
    s.tagLeft = 464;
    s.tagTop = 580;
    s.tagWidth = 559;
    s.tagHeight = 155;
    s.tagOpen = true;
    return s;
}

// A prior file of 35 bytes; tests compare against it to show an old file was left as it was.
const QByteArray goodOldFile("[MainWindow]\r\n\r\nLeft = 1\r\nTop = 2\r\n");

// Written means the child exited 0; NotWritten any other exit or death by signal; Blocked a child
// killed at the deadline; NoUser no "nobody" or a failed switch to it.
enum class Outcome { Written, NotWritten, Blocked, NoUser };

// Writes the settings in a child process, which is stopped when it does not come
// back within a minute (a write that waits for a FIFO's reader never does). As
// `unprivileged`, the child runs as "nobody" when the test runs as root, so that
// folder and file permissions hold for it too.
Outcome writeInChild(const QString &path, const Settings &settings, bool unprivileged)
{
    // "nobody" is looked up only for an unprivileged write by root; a test not running as root
    // writes as itself, already bound by permissions.
    const passwd *nobody = unprivileged && ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    if (unprivileged && ::geteuid() == 0 && !nobody)
        return Outcome::NoUser;
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups are dropped before the user id, while the child may still change them; exit code
        // 3 is kept for a failed switch and reported as NoUser.
        if (nobody
                && (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0
                        || ::setuid(nobody->pw_uid) != 0))
            ::_exit(3);
        ::_exit(SettingsFile::write(path, settings) ? 0 : 1);
    }
    // The child is polled without blocking every 20 ms until the 60000 ms deadline runs out.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
                return Outcome::NoUser;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Written
                                                                 : Outcome::NotWritten;
        }
        QThread::msleep(20);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The blocking waitpid after SIGKILL reaps the child, so none is left behind.
    return Outcome::Blocked;
}

// A temporary folder that the unprivileged child may enter.
bool openToEveryone(const QTemporaryDir &dir)
{
    // 0755 lets "nobody" pass through the folder to files inside it.
    return ::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0;
}

mode_t typeOf(const QString &path)
{
    struct stat status = {};
    // Only the file-type bits are kept, 0 when stat fails; stat follows links, so a link reports
    // its target's type.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

} // namespace

// Each slot ending in _data supplies rows for the slot of the same name without it, which QtTest
// runs once per row.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void pathIn();
    void locate_data();
    void locate();
    void userFolder_data();
    void userFolder();
    void makeFolder_data();
    void makeFolder();
    void text_data();
    void text();
    void writeReplacesWholeFile();
    void readsBackWhatItWrote_data();
    void readsBackWhatItWrote();
    void failedWriteCreatesNothing_data();
    void failedWriteCreatesNothing();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void onlyRegularFilesWritten_data();
    void onlyRegularFilesWritten();
    void linkToFileKeepsLink();
    void fullDiskKeepsOldFile();
    void trimmed_data();
    void trimmed();
    void startsWith_data();
    void startsWith();
};

void TestSettingsFile::pathIn()
{
    // The folder given ends in a slash and the name is appended as is; the second case keeps a
    // non-ASCII folder unchanged.
    QCOMPARE(SettingsFile::pathIn(QStringLiteral("/opt/zonefold/")),
             QStringLiteral("/opt/zonefold/Zonefold.ini"));
    QCOMPARE(SettingsFile::pathIn(QStringLiteral("/opt/ゾーン/")),
             QStringLiteral("/opt/ゾーン/Zonefold.ini"));
}

void TestSettingsFile::locate_data()
{
    // A portable program always keeps its file beside it; an installed one uses the user folder
    // only when nothing named Zonefold.ini, not even a dangling link, sits beside the program.
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("beside"); // "" none, "file", or "link" (dangling)
    QTest::addColumn<bool>("inUserFolder");
    QTest::newRow("portable, first run") << false << "" << false;
    QTest::newRow("portable, with a file") << false << "file" << false;
    QTest::newRow("installed, first run") << true << "" << true;
    QTest::newRow("installed, a file beside it") << true << "file" << false;
    QTest::newRow("installed, a link beside it") << true << "link" << false;
}

void TestSettingsFile::locate()
{
    QFETCH(bool, installed);
    QFETCH(QString, beside);
    QFETCH(bool, inUserFolder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    // The program folder ends in '/' as locate takes it; the user folder is never made, since
    // locate only computes a path.
    const QString program = dir.filePath(QStringLiteral("bin")) + QLatin1Char('/');
    const QString user = dir.filePath(QStringLiteral("config/zonefold"));
    if (beside == QLatin1String("file"))
        QVERIFY(writeBytes(program + QStringLiteral("Zonefold.ini"), goodOldFile));
    else if (beside == QLatin1String("link"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")),
                            program + QStringLiteral("Zonefold.ini")));

    QCOMPARE(SettingsFile::locate(program, installed, user),
             inUserFolder ? user + QStringLiteral("/Zonefold.ini")
                          : program + QStringLiteral("Zonefold.ini"));
}

void TestSettingsFile::userFolder_data()
{
    // Only an absolute value is used, with a trailing slash dropped; relative values, "./cfg" and
    // an unexpanded "~/cfg" all fall back to the home folder's .config.
    QTest::addColumn<QString>("xdgConfigHome");
    QTest::addColumn<QString>("folder");
    QTest::newRow("unset") << "" << "/home/ann/.config/zonefold";
    QTest::newRow("/srv/cfg") << "/srv/cfg" << "/srv/cfg/zonefold";
    QTest::newRow("/srv/cfg/ with a slash") << "/srv/cfg/" << "/srv/cfg/zonefold";
    QTest::newRow("/srv/設定") << "/srv/設定" << "/srv/設定/zonefold";
    QTest::newRow("relative/cfg") << "relative/cfg" << "/home/ann/.config/zonefold";
    QTest::newRow("./cfg") << "./cfg" << "/home/ann/.config/zonefold";
    QTest::newRow("~/cfg, not expanded by a shell") << "~/cfg" << "/home/ann/.config/zonefold";
}

void TestSettingsFile::userFolder()
{
    QFETCH(QString, xdgConfigHome);
    QFETCH(QString, folder);
    // The home folder is passed in, so the result does not depend on the test's environment.
    QCOMPARE(SettingsFile::userFolder(xdgConfigHome, QStringLiteral("/home/ann")), folder);
}

// Folders the settings need are made for the user alone; what exists stays as it is.
void TestSettingsFile::makeFolder_data()
{
    QTest::addColumn<QStringList>("existing"); // made beforehand, mode 0755
    QTest::addColumn<QString>("file");         // a plain file made beforehand
    QTest::addColumn<bool>("made");
    QTest::addColumn<QStringList>("ownerOnly"); // mode 0700 afterwards
    const QString target = QStringLiteral("home/.config/zonefold");
    // Whatever makeFolder adds ends at 0700, what was there stays 0755, and a plain file in the
    // way makes it fail with the file left as it was.
    QTest::newRow("no .config") << QStringList{"home"} << "" << true
                                << QStringList{"home/.config", target};
    QTest::newRow("no home either") << QStringList{} << "" << true
                                    << QStringList{"home", "home/.config", target};
    QTest::newRow(".config there") << QStringList{"home", "home/.config"} << "" << true
                                   << QStringList{target};
    QTest::newRow("all there") << QStringList{"home", "home/.config", target} << "" << true
                               << QStringList{};
    QTest::newRow(".config is a file") << QStringList{"home"} << "home/.config" << false
                                       << QStringList{};
    QTest::newRow("zonefold is a file") << QStringList{"home", "home/.config"} << target << false
                                        << QStringList{};
}

void TestSettingsFile::makeFolder()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, file);
    QFETCH(bool, made);
    QFETCH(QStringList, ownerOnly);
    const QString target = QStringLiteral("home/.config/zonefold");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Permission bits including setuid, setgid and sticky, or -1 when the path is missing.
    const auto modeOf = [&dir](const QString &path) {
        struct stat status = {};
        return ::stat(QFile::encodeName(dir.filePath(path)).constData(), &status) == 0
                ? int(status.st_mode & 07777)
                : -1;
    };
    for (const QString &folder : existing) {
        QVERIFY(QDir(dir.path()).mkdir(folder));
        // The mode is set after mkdir because mkdir's own mode is cut by the current umask.
        QVERIFY(::chmod(QFile::encodeName(dir.filePath(folder)).constData(), 0755) == 0);
    }
    if (!file.isEmpty())
        QVERIFY(writeBytes(dir.filePath(file), goodOldFile));
    // The usual umask, which leaves new folders open to everyone to read.
    const mode_t umask = ::umask(022);
    const bool result = SettingsFile::makeFolder(dir.filePath(target));
    ::umask(umask);

    QCOMPARE(result, made);
    for (const QString &folder : existing)
        QCOMPARE(modeOf(folder), 0755);
    for (const QString &folder : ownerOnly)
        QCOMPARE(modeOf(folder), 0700);
    if (!file.isEmpty())
        QCOMPARE(readAll(dir.filePath(file)), goodOldFile);
}

void TestSettingsFile::text_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("smallLetter");
    QTest::addColumn<int>("tagLeft");
    QTest::addColumn<int>("tagTop");
    QTest::addColumn<int>("tagWidth");
    QTest::addColumn<int>("tagHeight");
    QTest::addColumn<bool>("tagOpen");
    QTest::addColumn<QByteArray>("expected");

    // Lines end in CRLF and read "Key = value", with a blank line after each section header and
    // between sections; smallLetter picks "Small" or "Capital", and TLWOpen appears only when the
    // tag window is open.
    QTest::newRow("circle, small, tag window open")
        << 355 << 182 << "circle" << true << 464 << 580 << 559 << 155 << true
        << QByteArray("[MainWindow]\r\n"
                      "\r\n"
                      "Left = 355\r\n"
                      "Top = 182\r\n"
                      "Shape = circle\r\n"
                      "Letter = Small\r\n"
                      "\r\n"
                      "[TagListWindow]\r\n"
                      "\r\n"
                      "TLWLeft = 464\r\n"
                      "TLWTop = 580\r\n"
                      "TLWWidth = 559\r\n"
                      "TLWHeight = 155\r\n"
                      "TLWOpen = true\r\n");
    QTest::newRow("rect, capital, tag window closed")
        << 0 << 7 << "rect" << false << 10 << 20 << 300 << 200 << false
        << QByteArray("[MainWindow]\r\n"
                      "\r\n"
                      "Left = 0\r\n"
                      "Top = 7\r\n"
                      "Shape = rect\r\n"
                      "Letter = Capital\r\n"
                      "\r\n"
                      "[TagListWindow]\r\n"
                      "\r\n"
                      "TLWLeft = 10\r\n"
                      "TLWTop = 20\r\n"
                      "TLWWidth = 300\r\n"
                      "TLWHeight = 200\r\n");
    QTest::newRow("poly, negative positions")
        << -1280 << -5 << "poly" << true << -2147483647 - 1 << -300 << 0 << 2147483647 << false
        << QByteArray("[MainWindow]\r\n"
                      "\r\n"
                      "Left = -1280\r\n"
                      "Top = -5\r\n"
                      "Shape = poly\r\n"
                      "Letter = Small\r\n"
                      "\r\n"
                      "[TagListWindow]\r\n"
                      "\r\n"
                      "TLWLeft = -2147483648\r\n"
                      "TLWTop = -300\r\n"
                      "TLWWidth = 0\r\n"
                      "TLWHeight = 2147483647\r\n");
}

void TestSettingsFile::text()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(QString, shape);
    QFETCH(bool, smallLetter);
    QFETCH(int, tagLeft);
    QFETCH(int, tagTop);
    QFETCH(int, tagWidth);
    QFETCH(int, tagHeight);
    QFETCH(bool, tagOpen);
    QFETCH(QByteArray, expected);

    Settings s;
    s.left = left;
    s.top = top;
    s.shape = shape;
    s.smallLetter = smallLetter;
    s.tagLeft = tagLeft;
    s.tagTop = tagTop;
    s.tagWidth = tagWidth;
    s.tagHeight = tagHeight;
    s.tagOpen = tagOpen;
    // Compared byte for byte, line endings and spacing included.
    QCOMPARE(SettingsFile::text(s), expected);
}

void TestSettingsFile::writeReplacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = SettingsFile::pathIn(dir.path() + QLatin1Char('/'));
    // 4000 bytes, far longer than the new text, so any tail left behind would show.
    QVERIFY(writeBytes(path, QByteArray(4000, 'x')));

    QVERIFY(SettingsFile::write(path, sample()));
    QCOMPARE(readAll(path), SettingsFile::text(sample()));
    // Hidden entries are listed too, so a leftover temporary or backup file would fail the check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Zonefold.ini")});
}

// What the writer writes, the reader finds with its own keys (each with a trailing blank).
void TestSettingsFile::readsBackWhatItWrote_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("tagOpen");

    QTest::newRow("Left = 355, Top = 182, open") << 355 << 182 << true;
    QTest::newRow("Left = -1920, Top = -40, closed") << -1920 << -40 << false;
}

void TestSettingsFile::readsBackWhatItWrote()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(bool, tagOpen);

    QTemporaryDir dir;
    const QString path = SettingsFile::pathIn(dir.path() + QLatin1Char('/'));
    Settings s = sample();
    s.left = left;
    s.top = top;
    // One less than Left, so a reader that mixed up sections or keys would return a different
    // number.
    s.tagLeft = left - 1;
    s.tagOpen = tagOpen;
    QVERIFY(SettingsFile::write(path, s));

    const IniFile ini(path);
    const QString main = QStringLiteral("MainWindow");
    const QString tag = QStringLiteral("TagListWindow");
    QCOMPARE(ini.readInteger(main, QStringLiteral("Left "), 0), left);
    QCOMPARE(ini.readInteger(main, QStringLiteral("Top "), 0), top);
    QCOMPARE(ini.readInteger(tag, QStringLiteral("TLWLeft "), 0), left - 1);
    QCOMPARE(ini.readInteger(tag, QStringLiteral("TLWHeight "), 0), 155);
    // The default "Rect" differs from the written "circle", so a missed key cannot pass.
    QCOMPARE(ini.readString(main, QStringLiteral("Shape "), QStringLiteral("Rect")),
             QStringLiteral("circle"));
    // The flag is read back the way the program reads it, by the first letter of the value.
    QCOMPARE(SettingsFile::startsWith(
                 ini.readString(tag, QStringLiteral("TLWOpen "), QStringLiteral("False")), u't'),
             tagOpen);
}

void TestSettingsFile::failedWriteCreatesNothing_data()
{
    QTest::addColumn<QString>("path");

    // A missing parent folder, a folder standing at the file's path (made below), and a plain file
    // where the parent folder should be.
    QTest::newRow("folder does not exist") << QStringLiteral("no such folder/Zonefold.ini");
    QTest::newRow("path is a folder") << QStringLiteral("Zonefold.ini");
    QTest::newRow("folder is a file") << QStringLiteral("plain file/Zonefold.ini");
}

void TestSettingsFile::failedWriteCreatesNothing()
{
    QFETCH(QString, path);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Zonefold.ini")));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("plain file")), goodOldFile));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

    QVERIFY(!SettingsFile::write(dir.filePath(path), sample()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    // Nothing was written into the folder named Zonefold.ini either.
    QVERIFY(QDir(dir.filePath(QStringLiteral("Zonefold.ini"))).isEmpty());
    QCOMPARE(readAll(dir.filePath(QStringLiteral("plain file"))), goodOldFile);
}

// A folder where the user may not make or replace the settings file: the file, if
// the user may write it, takes the new text in place; if not, it stays as it was.
void TestSettingsFile::readOnlyFolder_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("written");
    // 0555 on the folder bars creating or renaming entries there, so only an in-place write of a
    // writable file can succeed.
    QTest::newRow("file writable") << 0555 << 0666 << true;
    QTest::newRow("file read-only") << 0555 << 0444 << false;
    // Everyone may make files there, but only the owner may replace the file.
    QTest::newRow("sticky folder, file of another owner") << 01777 << 0666 << true;
}

void TestSettingsFile::readOnlyFolder()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, written);

    QTemporaryDir dir;
    QVERIFY(openToEveryone(dir));
    const QString folder = dir.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = SettingsFile::pathIn(folder + QLatin1Char('/'));
    // The file is written before the folder loses its write permission, which would stop it being
    // created.
    QVERIFY(writeBytes(path, goodOldFile));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);

    const Outcome outcome = writeInChild(path, sample(), true);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (outcome == Outcome::NoUser)
        QSKIP("running as root, and the user \"nobody\" is not there to write as");

    QCOMPARE(outcome, written ? Outcome::Written : Outcome::NotWritten);
    QCOMPARE(readAll(path), written ? SettingsFile::text(sample()) : goodOldFile);
    // Only the settings file remains, so no temporary file was left in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral("Zonefold.ini") });
}

// "Zonefold.ini" as (or linking to) a FIFO, a device or a folder: nothing is
// replaced or opened, and the close does not wait for a FIFO's reader.
void TestSettingsFile::onlyRegularFilesWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("unprivileged");
    QTest::newRow("FIFO") << "fifo" << false << false;
    QTest::newRow("link to a FIFO") << "fifo" << true << false;
    QTest::newRow("link to a FIFO, folder read-only") << "fifo" << true << true;
    QTest::newRow("link to a device node") << "device" << true << false;
    QTest::newRow("link to a folder") << "folder" << true << false;
}

void TestSettingsFile::onlyRegularFilesWritten()
{
    QFETCH(QString, kind);
    QFETCH(bool, link);
    QFETCH(bool, unprivileged);

    QTemporaryDir dir;
    QVERIFY(openToEveryone(dir));
    // The node is made under another name and then either renamed to Zonefold.ini or linked from
    // it.
    const QString target = dir.filePath(QStringLiteral("target"));
    const QByteArray targetName = QFile::encodeName(target);
    mode_t type = 0;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(targetName.constData(), 0666), 0);
        type = S_IFIFO;
    } else if (kind == QLatin1String("device")) {
        // A node of its own, like /dev/null (character device 1,3).
        if (::mknod(targetName.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
        type = S_IFCHR;
    } else {
        QVERIFY(QDir().mkdir(target));
        type = S_IFDIR;
    }
    const QString path = dir.filePath(QStringLiteral("Zonefold.ini"));
    if (link)
        QVERIFY(QFile::link(target, path));
    else
        QVERIFY(QFile::rename(target, path));
    // The node whose type must survive: the link's target, or the renamed node itself.
    const QString kept = link ? target : path;
    if (unprivileged)
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    // System is included so that FIFOs, device nodes and links are listed too.
    const auto entries = [&dir] {
        return QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };
    const QStringList before = entries();

    const Outcome outcome = writeInChild(path, sample(), unprivileged);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    if (outcome == Outcome::NoUser)
        QSKIP("running as root, and the user \"nobody\" is not there to write as");

    // NotWritten and not Blocked: write returned within the minute without waiting on a FIFO
    // reader.
    QCOMPARE(outcome, Outcome::NotWritten);
    QCOMPARE(typeOf(kept), type);
    QCOMPARE(QFileInfo(path).isSymLink(), link);
    QCOMPARE(entries(), before);
}

// A settings file kept elsewhere through a link: the file there takes the text.
void TestSettingsFile::linkToFileKeepsLink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("kept.ini"));
    const QString path = dir.filePath(QStringLiteral("Zonefold.ini"));
    QVERIFY(writeBytes(target, goodOldFile));
    QVERIFY(QFile::link(target, path));

    QVERIFY(SettingsFile::write(path, sample()));
    // The link itself stays a link; only the file it points to takes the new text.
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(readAll(target), SettingsFile::text(sample()));
}

// A disk that fills up halfway through: a file-size limit makes the write fail even as root.
void TestSettingsFile::fullDiskKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = SettingsFile::pathIn(dir.path() + QLatin1Char('/'));
    QVERIFY(writeBytes(path, goodOldFile));

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    // The 35-byte old file is under 40 bytes, while the sample text passes 40 by its fourth line
    // (14 + 2 + 12 + 11 = 39 bytes through the Top line).
    tight.rlim_cur = 40;
    // Crossing the limit raises SIGXFSZ, which would end the process; ignored, the write just
    // fails.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool written = SettingsFile::write(path, sample());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QCOMPARE(readAll(path), goodOldFile);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Zonefold.ini")});
}

void TestSettingsFile::trimmed_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // Characters from U+0001 to U+0020 at either end are removed, inner ones stay, and the
    // full-width blank and DEL are kept.
    QTest::newRow("circle") << "circle" << "circle";
    QTest::newRow("  Capital") << "  Capital" << "Capital";
    QTest::newRow("\\tpoly\\r") << "\tpoly\r" << "poly";
    QTest::newRow("\\x01t\\x1f\\x20") << "\x01t\x1f\x20" << "t";
    QTest::newRow(" a b ") << " a b " << "a b";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks and controls only") << " \t\r\n\x01 " << "";
    QTest::newRow("full-width blank kept") << QStringLiteral("\u3000c\u3000")
                                           << QStringLiteral("\u3000c\u3000");
    // The literal is split in two so that "c" is not taken as a further hex digit of the \x7f
    // escape.
    QTest::newRow("DEL kept") << "\x7f" "c" << "\x7f" "c";
}

void TestSettingsFile::trimmed()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(SettingsFile::trimmed(value), expected);
}

void TestSettingsFile::startsWith_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<bool>("expected");

    // The first character after leading blanks is compared with the letter ignoring ASCII case; an
    // empty or all-blank value gives false, and a full-width letter does not match.
    QTest::newRow("circle") << "circle" << QChar(u'c') << true;
    QTest::newRow("Circle") << "Circle" << QChar(u'c') << true;
    QTest::newRow("c") << "c" << QChar(u'c') << true;
    QTest::newRow("  Capital") << "  Capital" << QChar(u'c') << true;
    QTest::newRow("capital") << "capital" << QChar(u'C') << true;
    QTest::newRow("rect") << "rect" << QChar(u'c') << false;
    QTest::newRow("Small") << "Small" << QChar(u'c') << false;
    QTest::newRow("empty") << "" << QChar(u'c') << false;
    QTest::newRow("blanks only") << "   " << QChar(u'c') << false;
    QTest::newRow("default") << "default" << QChar(u'c') << false;
    QTest::newRow("\\tpoly\\r") << "\tpoly\r" << QChar(u'p') << true;
    QTest::newRow("Poly") << "Poly" << QChar(u'p') << true;
    QTest::newRow("poly for c") << "poly" << QChar(u'c') << false;
    QTest::newRow("true") << "true" << QChar(u't') << true;
    QTest::newRow("True") << "True" << QChar(u't') << true;
    QTest::newRow("t") << "t" << QChar(u't') << true;
    QTest::newRow("false") << "false" << QChar(u't') << false;
    QTest::newRow("yes") << "yes" << QChar(u't') << false;
    QTest::newRow("1") << "1" << QChar(u't') << false;
    QTest::newRow("full-width Ｔ") << QStringLiteral("Ｔrue") << QChar(u't') << false;
}

void TestSettingsFile::startsWith()
{
    QFETCH(QString, value);
    QFETCH(QChar, letter);
    QFETCH(bool, expected);
    QCOMPARE(SettingsFile::startsWith(value, letter), expected);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
