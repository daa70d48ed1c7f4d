// Pictures crafted to hurt a decoder (tests/fixtures/hostile/, see its README), and
// what decoding them costs. Each is decoded by the decoders themselves (as the
// decoder process runs them) in a child process of its own, so that a picture that
// still hurts the decoder fails the test instead of ending the run, and so that the
// child's peak address space is the decoding's alone.
#include "PictureDecoder.h"
#include "PictureLoader.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

class TestHostilePictures : public QObject
{
    Q_OBJECT

private slots:
    void boundsMetafileMemory_data();
    void boundsMetafileMemory();

private:
    QTemporaryDir m_dir;
};

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ZONEFOLD_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

// The WMF header's largest-record size, in 16-bit words, after the placeable header
// when there is one.
QByteArray withWmfMaxRecord(QByteArray wmf, quint32 words)
{
    const bool placeable = qFromLittleEndian<quint32>(wmf.constData()) == 0x9AC6CDD7;
    qToLittleEndian<quint32>(words, wmf.data() + (placeable ? 22 : 0) + 12);
    return wmf;
}

qint64 peakAddressSpaceKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct ChildLoad
{
    bool finished = false; // the child answered and ended by itself
    QString error;
    QSize size;
    qint64 peakGrowthKb = -1;
};

// Decodes `path` in a forked child and reports what it saw. A child starts with the
// parent's current address space as its peak, so the growth is the load's.
ChildLoad loadInChild(const QString &path)
{
    int fds[2];
    if (pipe(fds) != 0)
        qFatal("pipe failed");
    const pid_t pid = fork();
    if (pid < 0)
        qFatal("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        const qint64 before = peakAddressSpaceKb();
        QFile opened(path);
        if (!opened.open(QIODevice::ReadOnly))
            _exit(3);
        const QFileInfo info(path);
        const LoadedPicture picture
                = PictureDecoder::decode(opened.handle(), info.suffix(), info.fileName());
        const qint64 after = peakAddressSpaceKb();
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        out << picture.error << picture.image.size() << (after - before);
        qsizetype written = 0;
        while (written < answer.size()) {
            const ssize_t n = ::write(fds[1], answer.constData() + written,
                    size_t(answer.size() - written));
            if (n <= 0)
                _exit(2);
            written += n;
        }
        _exit(0);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    ChildLoad load;
    load.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    QDataStream in(answer);
    in >> load.error >> load.size >> load.peakGrowthKb;
    return load;
}

} // namespace

// libwmf allocates the header's largest-record size (twice that in bytes) before it
// reads a record; a header may claim 3.25 GiB in a file of 24 bytes. The load
// reserves no more than the largest record the file really holds.
void TestHostilePictures::boundsMetafileMemory_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QSize>("size");

    const quint32 huge = 0x68000000;
    QTest::newRow("24-byte wmf, nothing drawn")
            << "max_record.wmf" << fixture(QStringLiteral("hostile/max_record.wmf"))
            << "画像 max_record.wmf は途中で切れているか壊れています" << QSize(0, 0);
    QTest::newRow("placeable wmf")
            << "shapes.wmf" << withWmfMaxRecord(fixture(QStringLiteral("shapes.wmf")), huge)
            << QString() << QSize(400, 300);
    QTest::newRow("wmf without placeable header")
            << "plain.wmf"
            << withWmfMaxRecord(fixture(QStringLiteral("shapes.wmf")).mid(22), huge)
            << QString() << QSize(320, 220);
}

void TestHostilePictures::boundsMetafileMemory()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QFETCH(QSize, size);

    const QString path = m_dir.filePath(fileName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();

    const ChildLoad load = loadInChild(path);
    QVERIFY2(load.finished, "the loading child did not end normally");
    QCOMPARE(load.error, error);
    QCOMPARE(load.size, size);
    QVERIFY2(load.peakGrowthKb >= 0 && load.peakGrowthKb < 256 * 1024,
            qPrintable(QStringLiteral("the load reserved %1 MiB of address space")
                               .arg(load.peakGrowthKb / 1024)));
}

QTEST_GUILESS_MAIN(TestHostilePictures)
#include "tst_hostilepictures.moc"
