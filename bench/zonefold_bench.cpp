// Speed and memory figures for a large photo: decoding, opening, zooming, scrolling
// and painting.
//
//   QT_QPA_PLATFORM=offscreen zonefold_bench
//
// Writes an 8000 x 6000 photo-like JPEG and PNG to a temporary folder, then measures
// each in a process of its own, so that each gets its own peak resident memory.

#include "Application.h"
#include "LoaderFigures.h"
#include "Forms.h"
#include "MainForm.h"
#include "MapForm.h"
#include "MenuItem.h"
#include "PictureLoader.h"
#include "PictureView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMap>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Size of both test photos; it also appears in the heading of the printed table.
const QSize PictureSize(8000, 6000);
// Viewport size that measure resizes the window to; the child reports the size it actually got on
// its visible line.
const QSize VisibleView(1000, 800);
// Zoom levels timed in measure, in this order. run prints each as a scale of 2 to that power, so
// -2 is 0.25 and 4 is 16.
const float ZoomLevels[] = {-2.0f, 0.0f, 2.0f, 4.0f};
// Timed repeats per zoom level; the median of 5 is the third smallest.
constexpr int Repeats = 5;

double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // KiB on Linux
}

// Wall-clock time of work in milliseconds, including any events it processes.
double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both files come from the same photoLike picture. The names must match the list in run, which
// measures each file by name.
int makePictures(const QString &folder)
{
    const QImage image = LoaderFigures::photoLike(PictureSize, false);
    for (const char *name : {"photo.jpg", "photo.png"}) {
        QImageWriter writer(folder + QLatin1Char('/') + QLatin1String(name));
        writer.setQuality(90);
        if (!writer.write(image)) {
            std::fprintf(stderr, "cannot write %s: %s\n", name, qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}

// Answers the map name dialog as soon as it shows, noting when that was.
class MapDialogAnswer : public QObject
{
public:
    // Started by measure just before OpenImage, so shownAfterMs is the time from that call to the
    // dialog's Show event.
    QElapsedTimer clock;
    // Stays -1 when no map dialog shows, and run then prints -1.0.
    double shownAfterMs = -1;

protected:
    // Installed on the application, so it sees events for every object; only a Show event of a
    // TfmMap counts.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<TfmMap *>(watched)) {
                shownAfterMs = clock.nsecsElapsed() / 1e6;
                // Queued, so accept runs once an event loop picks it up after the Show is handled,
                // not in the middle of showing.
                QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
            }
        }
        // Never consumes the event, so the dialog still shows normally.
        return QObject::eventFilter(watched, event);
    }
};

void scrollToMiddle(QScrollArea *box)
{
    // Sets each bar to half its maximum; a bar with maximum 0 stays at 0.
    for (QScrollBar *bar : {box->horizontalScrollBar(), box->verticalScrollBar()})
        bar->setValue(bar->maximum() / 2);
}

void zoomTo(TfmMain *main, float level)
{
    // Drives the menu handlers: zooms in until zoom is at least level, then out while it is above
    // it.
    while (main->zoom < level)
        main->mnBigClick(main->mnBig);
    while (main->zoom > level)
        main->mnSmallClick(main->mnSmall);
}

// One full-page scroll at a zoom: the scroll box moves down (then up) by a whole
// page, so that nothing of the old page can be kept and the window repaints all
// of the visible view, as a Page Down key does.
double fullPageScrollMs(TfmMain *main, float level)
{
    // Starting from the middle leaves room for a whole page in each direction.
    zoomTo(main, level);
    scrollToMiddle(main->ScrollBox1);
    QApplication::processEvents();
    QScrollBar *bar = main->ScrollBox1->verticalScrollBar();
    const int middle = bar->value();
    std::vector<double> scrolls;
    // 21 scrolls alternate one page down and one page back up, so the bar only visits middle and
    // middle plus a page. The median is the eleventh smallest.
    for (int i = 0; i < 21; ++i) {
        const int page = i % 2 ? -bar->pageStep() : bar->pageStep();
        scrolls.push_back(milliseconds([&] {
            bar->setValue(bar->value() + page);
            QApplication::processEvents(); // paints the new page
        }));
    }
    // Puts the bar back so later measurements start from the same place.
    bar->setValue(middle);
    QApplication::processEvents();
    return median(scrolls);
}

// One rubber-band move at zoom +2: the pointer moves while a rectangle band is
// shown, and the window repaints what changed (the pixels entering or leaving
// the band).
double rubberBandMoveMs(TfmMain *main)
{
    zoomTo(main, 2.0f);
    // Runs before the press, so the press below starts the band that the moves then change.
    main->mnSRectClick(main->mnSRect);
    scrollToMiddle(main->ScrollBox1);
    QApplication::processEvents();

    PictureView *view = main->Graph;
    // The viewport point (100,100) is mapped into the view's own coordinates, which differ once
    // the view is scrolled.
    const QPoint corner = view->mapFrom(main->ScrollBox1->viewport(), QPoint(100, 100));
    main->GraphMouseDown(view, Qt::LeftButton, {}, corner.x(), corner.y());
    QApplication::processEvents();

    std::vector<double> moves;
    // 40 moves alternate between two corners, 400x300 and 550x420 from the press; the median of 40
    // is the upper middle, index 20.
    for (int i = 0; i < 40; ++i) {
        // Back and forth, so that every move changes the band.
        const QPoint at = corner + (i % 2 ? QPoint(550, 420) : QPoint(400, 300));
        moves.push_back(milliseconds([&] {
            QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
            QApplication::processEvents(); // paints the parts that changed
        }));
    }
    main->GraphMouseDown(view, Qt::RightButton, {}, corner.x(), corner.y());
    return median(moves);
}

// Prints "key value" lines for the parent to gather.
int measure(const QString &file, int argc, char **argv)
{
    // Widgets need a QApplication here, unlike the parent's QCoreApplication.
    QApplication application(argc, argv);
    // A fresh program folder that is removed when measure returns, so each child starts from an
    // empty one.
    QTemporaryDir programFolder;
    Application::initialise();
    Application::setProgramFolder(programFolder.path() + QLatin1Char('/'));
    Application::setArguments({QCoreApplication::applicationFilePath()});
    // Messages that would go to an error box are printed to standard error.
    Application::setErrorHandler([](const QString &, const QString &text) {
        std::fprintf(stderr, "error box: %s\n", qPrintable(text));
    });
    QTextStream out(stdout);

    out << "file_mb " << QFileInfo(file).size() / 1048576.0 << '\n';
    {
        // The block ends loaded's life, so the decoded picture is released before the window opens
        // the file again.
        LoadedPicture loaded;
        // Times decoding alone through PictureLoader::load, before any window exists.
        out << "decode_ms " << milliseconds([&] { loaded = PictureLoader::load(file); }) << '\n';
        if (!loaded.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(loaded.error));
            return 1;
        }
        out << "picture_mb " << loaded.image.sizeInBytes() / 1048576.0 << '\n';
    }

    Forms::create();
    TfmMain *main = fmMain;
    main->show();
    QApplication::processEvents();

    MapDialogAnswer answer;
    // The filter goes in before the clock starts and comes out after OpenImage returns, so only
    // this open is watched.
    application.installEventFilter(&answer);
    answer.clock.start();
    // open_total_ms spans the whole OpenImage call, including the answered dialog.
    Application::guard([&] { main->OpenImage(file); });
    const double openMs = answer.clock.nsecsElapsed() / 1e6;
    application.removeEventFilter(&answer);
    // A null picture after OpenImage means the open failed, and exit code 1 makes run stop.
    if (main->picture.isNull())
        return 1;
    out << "open_dialog_ms " << answer.shownAfterMs << '\n';
    out << "open_total_ms " << openMs << '\n';

    // A window whose view part is VisibleView.
    const QSize frame = main->size() - main->ScrollBox1->viewport()->size();
    // The window size is the wanted viewport plus the frame measured just before: with a 1000x800
    // target and a 20x90 frame the window becomes 1020x890.
    main->resize(VisibleView + frame);
    QApplication::processEvents();
    out << "visible " << main->ScrollBox1->viewport()->width() << 'x'
        << main->ScrollBox1->viewport()->height() << '\n';

    // Repainting the view itself: a repaint of the scroll box's viewport leaves its
    // opaque child alone.
    PictureView *view = main->Graph;
    for (const float level : ZoomLevels) {
        // Walk to the level's neighbour, then time the last step (and its repaint)
        // a few times over.
        const bool in = level >= main->zoom;
        // Takes one menu step in or out.
        const auto toward = [&](bool zoomIn) {
            if (zoomIn)
                main->mnBigClick(main->mnBig);
            else
                main->mnSmallClick(main->mnSmall);
        };
        // For example, level 2 reached from zoom 0 has neighbour 1.5, so each timed step goes from
        // 1.5 to 2; level -2 reached from 0 has neighbour -1.5.
        const float neighbour = level + (in ? -0.5f : 0.5f);
        // Walks there one step at a time, which requires the steps to land on neighbour exactly.
        while (main->zoom != neighbour)
            toward(main->zoom < neighbour);
        std::vector<double> steps, handlers;
        for (int i = 0; i < Repeats; ++i) {
            // From the second repeat on, an untimed step back to neighbour resets the starting
            // point.
            if (main->zoom != neighbour)
                toward(!in);
            scrollToMiddle(main->ScrollBox1);
            // repaint is synchronous, so the view is fully painted before the timer starts.
            view->repaint();
            QElapsedTimer timer;
            timer.start();
            toward(in);
            // handlers holds the menu handler alone; steps adds re-centring and a full repaint.
            handlers.push_back(timer.nsecsElapsed() / 1e6);
            scrollToMiddle(main->ScrollBox1);
            view->repaint();
            steps.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::vector<double> repaints;
        // Repaints at the level alone, with no zoom change.
        for (int i = 0; i < Repeats; ++i)
            repaints.push_back(milliseconds([&] { view->repaint(); }));
        // One line of the form zoom level WxH handler step repaint, which gather keeps apart from
        // "key value" lines.
        out << "zoom " << level << ' ' << view->width() << 'x' << view->height()
            << ' ' << median(handlers) << ' ' << median(steps) << ' ' << median(repaints) << '\n';
    }

    // These run after the zoom loop; the band measurement then leaves the window at zoom 2 with
    // the band tool chosen.
    out << "scroll_2_ms " << fullPageScrollMs(main, 2.0f) << '\n';
    out << "scroll_4_ms " << fullPageScrollMs(main, 4.0f) << '\n';
    out << "band_move_ms " << rubberBandMoveMs(main) << '\n';

    // Peak memory is read after the forms go, but ru_maxrss is the highest value ever reached, so
    // it covers the whole run.
    Forms::destroy();
    out << "peak_mb " << peakResidentMb() << '\n';
    return 0;
}

// One child's figures: values stored by key, and zoomRows holding one entry per zoom line without
// its leading word.
struct Figures
{
    QMap<QString, QString> values;
    QStringList zoomRows; // level, view, handler ms, step ms, repaint ms
};

Figures gather(const QString &output)
{
    Figures figures;
    // Lines of other shapes are dropped. Zoom lines lose "zoom " (five characters), so each row
    // starts with the level.
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.first() == QLatin1String("zoom"))
            figures.zoomRows << line.mid(5);
        else if (parts.size() == 2)
            figures.values.insert(parts[0], parts[1]);
    }
    return figures;
}

// Formats a value to fixed decimals; missing or non-numeric text, such as an absent key, prints as
// "-".
QString number(const QString &text, int decimals)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? QString::number(value, 'f', decimals) : QStringLiteral("-");
}

int run(int argc, char **argv)
{
    // The parent only starts children and prints, so a QCoreApplication is enough.
    QCoreApplication application(argc, argv);
    // Removed along with its pictures when run returns.
    QTemporaryDir folder;
    const QString self = QCoreApplication::applicationFilePath();

    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    maker.start(self, {QStringLiteral("--make-pictures"), folder.path()});
    if (!maker.waitForFinished(-1) || maker.exitCode() != 0) {
        std::fprintf(stderr, "could not write the pictures\n");
        return 1;
    }

    const QStringList names{QStringLiteral("photo.jpg"), QStringLiteral("photo.png")};
    QList<Figures> results;
    // Each file is measured in a child of its own, so its peak memory is its own; one failure ends
    // the run with 1.
    for (const QString &name : names) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(self, {QStringLiteral("--measure"), folder.filePath(name)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "measuring %s failed\n", qPrintable(name));
            return 1;
        }
        results << gather(QString::fromLocal8Bit(child.readAllStandardOutput()));
    }

    QTextStream out(stdout);
    // One table line: the label padded to 38 characters, then one 12-wide cell per file in names
    // order.
    const auto row = [&](const QString &label, const std::function<QString(const Figures &)> &cell) {
        out << label.leftJustified(38);
        for (const Figures &figures : results)
            out << cell(figures).rightJustified(12);
        out << '\n';
    };
    // Builds a cell reader for one key with a given number of decimals.
    const auto value = [](const char *key, int decimals) {
        return [key, decimals](const Figures &f) {
            return number(f.values.value(QLatin1String(key)), decimals);
        };
    };

    // The visible size comes from the first file's child.
    out << "Zonefold benchmark: " << PictureSize.width() << " x " << PictureSize.height()
        << " photo-like picture, visible view "
        << results.first().values.value(QStringLiteral("visible")) << ", median of " << Repeats
        << " for zoom and repaint\n\n";
    out << QString().leftJustified(38);
    for (const QString &name : names)
        out << name.rightJustified(12);
    out << '\n';
    row(QStringLiteral("file size (MB)"), value("file_mb", 1));
    row(QStringLiteral("decoded picture (MB)"), value("picture_mb", 1));
    row(QStringLiteral("decode alone, PictureLoader (ms)"), value("decode_ms", 1));
    row(QStringLiteral("OpenImage until map dialog shows (ms)"), value("open_dialog_ms", 1));
    row(QStringLiteral("OpenImage in all, dialog answered (ms)"), value("open_total_ms", 1));
    // Zoom headings come from the first file's rows. Each file's cells take the same row index,
    // columns 2, 3 and 4, and print "-" where a row is missing.
    for (int i = 0; i < results.first().zoomRows.size(); ++i) {
        const QStringList first = results.first().zoomRows.at(i).split(QLatin1Char(' '));
        const double level = first.value(0).toDouble();
        // Positive levels get a plus sign; the scale is 2 to the level, e.g. level 2 gives 4.
        out << "zoom factor " << (level > 0 ? "+" : "") << level << " (scale "
            << std::pow(2.0, level) << "), view " << first.value(1) << '\n';
        const auto zoomCell = [i](int column) {
            return [i, column](const Figures &f) {
                return number(f.zoomRows.value(i).split(QLatin1Char(' ')).value(column), 2);
            };
        };
        row(QStringLiteral("  zoom handler alone (ms)"), zoomCell(2));
        row(QStringLiteral("  zoom step with its repaint (ms)"), zoomCell(3));
        row(QStringLiteral("  repaint of the visible view (ms)"), zoomCell(4));
    }
    row(QStringLiteral("full-page scroll at zoom +2 (ms)"), value("scroll_2_ms", 2));
    row(QStringLiteral("full-page scroll at zoom +4 (ms)"), value("scroll_4_ms", 2));
    row(QStringLiteral("rubber-band move at zoom +2 (ms)"), value("band_move_ms", 2));
    row(QStringLiteral("peak resident memory (MB)"), value("peak_mb", 0));
    return 0;
}

// The opening table alone: zonefold_bench --loader-table
int loaderTable(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString self = QCoreApplication::applicationFilePath();
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Writes the loader pictures in a child; LoaderFigures::table then starts one child per
    // picture, run and way.
    maker.start(self, {QStringLiteral("--make-loader-pictures"), folder.path()});
    if (!maker.waitForFinished(-1) || maker.exitCode() != 0) {
        std::fprintf(stderr, "could not write the pictures\n");
        return 1;
    }
    return LoaderFigures::table(self, folder.path());
}

} // namespace

int main(int argc, char **argv)
{
    // Dispatches on the first argument; anything unrecognised, including no argument at all, runs
    // the main benchmark.
    if (argc >= 3 && qstrcmp(argv[1], "--make-pictures") == 0) {
        QCoreApplication application(argc, argv);
        return makePictures(QString::fromLocal8Bit(argv[2]));
    }
    if (argc >= 3 && qstrcmp(argv[1], "--measure") == 0)
        return measure(QString::fromLocal8Bit(argv[2]), argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--make-loader-pictures") == 0) {
        QCoreApplication application(argc, argv);
        return LoaderFigures::makePictures(QString::fromLocal8Bit(argv[2]));
    }
    // Needs both the way and the file after the flag.
    if (argc >= 4 && qstrcmp(argv[1], "--loader") == 0)
        return LoaderFigures::measure(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--loader-table") == 0)
        return loaderTable(argc, argv);
    return run(argc, argv);
}
