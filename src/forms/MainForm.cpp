/*
 * The main window of an image-map editor. It loads a picture from the open dialog, a drop or the
 * first command-line argument, shows it in a scrollable, zoomable view, and lets the user mark
 * rectangle, circle or polygon areas with mouse presses. Each area is built up in the shared
 * string pendingArea, using currentShape, zoom and the remembered start point. GraphDblClick then
 * sends it through the shared link dialog into the tag window's list. Menu items and tool buttons
 * call the same handlers, each wrapped in Application::guard. Settings are written on close.
 */
#include "MainForm.h"

#include "AppError.h"
#include "Application.h"
#include "Bevel.h"
#include "DecoderJob.h"
#include "HrefForm.h"
#include "LoadProgress.h"
#include "MapForm.h"
#include "MenuBarKeys.h"
#include "MenuItem.h"
#include "MenuShortcutFilter.h"
#include "ModalKeeper.h"
#include "OpenDialog.h"
#include "PictureLoader.h"
#include "PictureView.h"
#include "SettingsFile.h"
#include "ShapeBand.h"
#include "SpeedButton.h"
#include "TagForm.h"
#include "ViewGeometry.h"
#include "WaitCursor.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

// Cleared by the destructor only while it still points at that window.
TfmMain *fmMain = nullptr;

namespace {
// These strings are compared with currentShape and with the shape menu items' hints, and are
// passed on to MapMarkup as the area's shape.
const QString Rect = QStringLiteral("rect");
const QString Circle = QStringLiteral("circle");
const QString Poly = QStringLiteral("poly");

// Pipe-separated pairs of description and patterns, handed to OpenDialog as given.
const QString OpenFilter = QStringLiteral(
        "画像ﾌｧｲﾙ (*.jpg , *.png , *.bmp)|*.jpg;*.png;*.bmp|JPEG ファイル (*.jpg)|*.jpg|"
        "PNG ファイル (*.png)|*.png|GIF ファイル (*.gif)|*.gif|ビットマップ (*.bmp)|*.bmp|"
        "すべてのファイル (*.*)|*.*");
} // namespace

TfmMain::TfmMain(QWidget *parent) : QMainWindow(parent)
{
    createComponents();
    pendingArea = QString();
    currentShape = Rect;
    picture = QImage();
    programFolder = Application::programFolder();
    setAcceptDrops(true);
    // Owned by the window through its parent; no pointer to it is kept.
    new ModalKeeper(this);
}

TfmMain::~TfmMain()
{
    // Releases the picture before the global pointer is cleared.
    FormDestroy();
    if (fmMain == this)
        fmMain = nullptr;
}

void TfmMain::createComponents()
{
    setWindowTitle(QStringLiteral("Zonefold"));
    setWindowIcon(Application::windowIcon());
    setFont(Application::windowFont(12));

    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client);

    bvButtons = new Bevel(client);
    bvButtons->setFixedHeight(32);
    // An ignored horizontal policy keeps the bar's own size hint from widening the window.
    bvButtons->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(bvButtons);

    ScrollBox1 = new QScrollArea(client);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // The scroll area never dictates the window's size; fitWindowAt sets that itself from the
    // picture.
    ScrollBox1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The view keeps the size that render gives it, and scroll bars appear when it is larger than
    // the area.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setBackgroundRole(QPalette::Button);
    // It takes the focus: a screen reader names it by what it shows.
    ScrollBox1->setAccessibleName(QStringLiteral("画像"));
    layout->addWidget(ScrollBox1);

    // A fixed placeholder size, used until a picture is rendered.
    Graph = new PictureView(ScrollBox1);
    Graph->setFixedSize(120, 120);
    ScrollBox1->setWidget(Graph);
    // As a child of the view, the band shares its coordinates.
    theShape = new ShapeBand(Graph);
    theShape->setGeometry(72, 4, 33, 33);

    dlgOpen = new OpenDialog(OpenFilter, this);

    createMenus();
    createToolButtons();
    // Must come last: it connects to mnTag, mnTagCopy and Graph, which the calls above create.
    connectCommands();

    // The layout's client area, 294 x 251, lies below the menu bar.
    resize(294, 251 + menuBar()->sizeHint().height());
}

// Passes the item itself as Sender, so a shared handler can read its hint or tag. A null handler
// leaves the item unconnected.
MenuItem *TfmMain::addItem(QMenu *menu, const QString &caption,
                           void (TfmMain::*handler)(QObject *))
{
    auto *item = new MenuItem(caption, menu);
    menu->addAction(item);
    if (handler) {
        connect(item, &QAction::triggered, this,
                [this, item, handler] { Application::guard([&] { (this->*handler)(item); }); });
    }
    return item;
}

// The three shape items share mnSRectClick and differ only in their hints. The ticked rect item
// matches the starting currentShape.
void TfmMain::createMenus()
{
    MainMenu1 = menuBar();
    new MenuBarKeys(MainMenu1);

    mnFile = MainMenu1->addMenu(QStringLiteral("ファイル(&F)"));
    mnOpen = addItem(mnFile, QStringLiteral("開く(&O)"), &TfmMain::mnOpenClick);
    mnN1 = mnFile->addSeparator();
    mnEnd = addItem(mnFile, QStringLiteral("終了(&X)"), &TfmMain::mnEndClick);

    mnTag = MainMenu1->addMenu(QStringLiteral("タグ(&T)"));
    mnTagWindow = addItem(mnTag, QStringLiteral("タグウィンドウ表示(&W)"),
                          &TfmMain::mnTagWindowClick);
    mnTagWindow->setCheckable(true);
    // No handler here: connectCommands wires it so that the tag check mark is refreshed first.
    mnTagCopy = addItem(mnTag, QStringLiteral("クリップボードへ(&C)"), nullptr);
    mnTagCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Application-wide, so Ctrl+C fires whichever of the application's windows is active.
    mnTagCopy->setShortcutContext(Qt::ApplicationShortcut);
    mnN2 = mnTag->addSeparator();
    mnSmallLetter = addItem(mnTag, QStringLiteral("タグは小文字(&S)"),
                            &TfmMain::mnSmallLetterClick);
    mnSmallLetter->setCheckable(true);
    // Ticked means lowercase markup (see letterCase).
    mnSmallLetter->setTicked(true);

    mnShape = MainMenu1->addMenu(QStringLiteral("シェイプ(&S)"));
    mnSRect = addItem(mnShape, QStringLiteral("長方形(&R)"), &TfmMain::mnSRectClick);
    mnSRect->setHint(Rect);
    mnSCircle = addItem(mnShape, QStringLiteral("円(&C)"), &TfmMain::mnSRectClick);
    mnSCircle->setHint(Circle);
    mnSPoly = addItem(mnShape, QStringLiteral("多角形(&P)"), &TfmMain::mnSRectClick);
    mnSPoly->setHint(Poly);
    for (MenuItem *item : {mnSRect, mnSCircle, mnSPoly})
        item->setCheckable(true);
    mnSRect->setTicked(true);
    mnSDefault = addItem(mnShape, QStringLiteral("その他の領域(&D)"), &TfmMain::mnSDefaultClick);
    mnSDefault->setHint(QStringLiteral("default"));
    // Tag 1 makes GraphDblClick give the link dialog its other title.
    mnSDefault->setTag(1);

    mnView = MainMenu1->addMenu(QStringLiteral("表示(&V)"));
    mnBig = addItem(mnView, QStringLiteral("拡大(&B)"), &TfmMain::mnBigClick);
    mnSmall = addItem(mnView, QStringLiteral("縮小(&S)"), &TfmMain::mnSmallClick);
    mnZoomNormal = addItem(mnView, QStringLiteral("標準に戻す(&N)"), &TfmMain::mnZoomNormalClick);
}

// left is the button's x position in the bar. Every caller passes a handler, since it is connected
// without a check.
SpeedButton *TfmMain::addButton(int left, const QString &hint,
                                void (TfmMain::*handler)(QObject *))
{
    auto *button = new SpeedButton(bvButtons, left);
    button->setHint(hint);
    connect(button, &QToolButton::clicked, this,
            [this, button, handler] { Application::guard([&] { (this->*handler)(button); }); });
    return button;
}

void TfmMain::createToolButtons()
{
    btnOpen = addButton(2, QStringLiteral("開く"), &TfmMain::mnOpenClick);
    btnOpen->setGlyph(QStringLiteral(":/zonefold/open.bmp"));
    btnTag = addButton(26, QStringLiteral("タグリストの表示"), &TfmMain::mnTagWindowClick);
    btnTag->setGlyph(QStringLiteral(":/zonefold/taglist.bmp"));
    btnTag->setCheckable(true);
    btnCopy = addButton(50, QStringLiteral("クリップボードへコピー"), &TfmMain::mnTagCopyClick);
    btnCopy->setGlyph(QStringLiteral(":/zonefold/copy.bmp"));

    btnRect = addButton(98, QStringLiteral("長方形 (rect)"), &TfmMain::btnRectClick);
    btnRect->setText(QStringLiteral("■"));
    btnCircle = addButton(122, QStringLiteral("円 (circle)"), &TfmMain::btnCircleClick);
    btnCircle->setText(QStringLiteral("●"));
    btnPoly = addButton(146, QStringLiteral("多角形 (poly)"), &TfmMain::btnPolyClick);
    btnPoly->setText(QStringLiteral("★"));
    // The exclusive group releases the other shape buttons when one goes down. btnRect starts down
    // to match currentShape.
    m_shapeGroup = new QButtonGroup(this);
    m_shapeGroup->setExclusive(true);
    for (SpeedButton *button : {btnRect, btnCircle, btnPoly}) {
        button->setCheckable(true);
        m_shapeGroup->addButton(button);
    }
    btnRect->setDown(true);

    btnDefault = addButton(170, QStringLiteral("その他の領域 (default)"),
                           &TfmMain::mnSDefaultClick);
    btnDefault->setText(QStringLiteral("□"));
    // The same tag as mnSDefault, so either sender gets the same dialog title.
    btnDefault->setTag(1);

    btnBig = addButton(218, QStringLiteral("ズームイン"), &TfmMain::mnBigClick);
    btnBig->setGlyph(QStringLiteral(":/zonefold/zoomin.bmp"));
    btnSmall = addButton(242, QStringLiteral("ズームアウト"), &TfmMain::mnSmallClick);
    btnSmall->setGlyph(QStringLiteral(":/zonefold/zoomout.bmp"));
}

void TfmMain::connectCommands()
{
    // The tag window can be hidden on its own, so the check mark is refreshed each time the menu
    // opens.
    connect(mnTag, &QMenu::aboutToShow, this,
            [this] { Application::guard([this] { mnTagClick(mnTag); }); });
    // The copy entry is reached by the menu and by its shortcut, which opens no
    // menu: bring the tag window's check mark in line first in either case.
    connect(mnTagCopy, &QAction::triggered, this, [this] {
        Application::guard([this] {
            mnTagClick(mnTag);
            mnTagCopyClick(mnTagCopy);
        });
    });
    auto *shortcuts = new MenuShortcutFilter(mnTagCopy, this);
    shortcuts->serve(this);
    // Installed on the application object, so the filter sees events meant for every window, not
    // only this one.
    qApp->installEventFilter(shortcuts);

    // View positions arrive as QPointF and are split into X and Y for the handlers.
    connect(Graph, &PictureView::mouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPointF &at) {
                Application::guard(
                        [&] { GraphMouseDown(Graph, button, shift, at.x(), at.y()); });
            });
    connect(Graph, &PictureView::mouseMove, this,
            [this](Qt::KeyboardModifiers shift, const QPointF &at) {
                Application::guard([&] { GraphMouseMove(Graph, shift, at.x(), at.y()); });
            });
    connect(Graph, &PictureView::doubleClick, this,
            [this] { Application::guard([this] { GraphDblClick(Graph); }); });
}

MapMarkup::LetterCase TfmMain::letterCase() const
{
    // Read each time a line is written, so a change of the option affects only later lines.
    return mnSmallLetter->ticked() ? MapMarkup::LetterCase::Small : MapMarkup::LetterCase::Capital;
}

QSize TfmMain::clientSize() const
{
    // The central widget lies below the menu bar and includes the button bar.
    return centralWidget()->size();
}

// --- Window events --------------------------------------------------------------

void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous shows (the system restoring the window) are skipped. m_shown makes FormShow, and
    // so the command-line open, run once.
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    Application::guard([this] { FormShow(); });
    // Centred once, on the first showing, with the size the picture gave it; as
    // far as the frame is known before the window is on the screen (see setVisible).
    WindowPlacement::centreNow(this);
}

void TfmMain::setVisible(bool visible)
{
    // Taken before the base call, because the base call delivers the show event and showEvent sets
    // m_shown during it.
    const bool first = visible && !m_shown;
    QMainWindow::setVisible(visible);
    // Hiding, and every showing after the first, end here.
    if (!first || !isVisible())
        return;
    WindowPlacement::waitForFrame(this);
    // A fit made in FormShow before the frame existed is redone with the corner it recorded, and
    // the window is then centred again.
    if (m_refit && WindowPlacement::isFramed(this)) {
        m_refit = false;
        fitWindowAt(m_refitView, m_refitCorner);
    }
    WindowPlacement::centreNow(this);
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
    // Quitting the event loop ends the program even if the tag window or a dialog is still open.
    QCoreApplication::quit();
}

void TfmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Each activation resets the copy tag, so Ctrl+C copies the whole list unless something sets
    // the tag again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfmMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Only URL drags are accepted; non-local URLs are filtered out later in WMDropFiles.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfmMain::dropEvent(QDropEvent *event)
{
    // The URLs are copied out, because the mime data belongs to the drag and is not kept for the
    // queued call.
    const QList<QUrl> files = event->mimeData()->urls();
    event->acceptProposedAction();
    // The drag source waits for this answer; the open (and its map-name dialog)
    // follows from the event loop, unless a dialog has come up in between.
    QMetaObject::invokeMethod(
            this,
            [this, files] {
                // A drop that arrives while a modal dialog is up is dropped without a word.
                if (QApplication::activeModalWidget())
                    return;
                Application::guard([&] { WMDropFiles(files); });
            },
            Qt::QueuedConnection);
}

void TfmMain::FormShow()
{
    // Only the first argument after the program name is opened.
    const QStringList arguments = Application::arguments();
    if (arguments.size() > 1)
        OpenImage(arguments.at(1));
}

void TfmMain::FormActivate()
{
    mnTagCopy->setTag(0);
}

void TfmMain::FormClose()
{
    Settings settings;
    const QPoint at = WindowPlacement::frame(this).topLeft();
    settings.left = at.x();
    settings.top = at.y();
    settings.shape = currentShape;
    settings.smallLetter = mnSmallLetter->ticked();
    // Without a tag window, its geometry fields keep whatever Settings starts with.
    if (fmTag) {
        const QRect tag = fmTag->outerRect();
        settings.tagLeft = tag.x();
        settings.tagTop = tag.y();
        settings.tagWidth = tag.width();
        settings.tagHeight = tag.height();
    }
    settings.tagOpen = mnTagWindow->ticked();
    // Nothing to tell the user if it cannot be written: the close goes on.
    const QString path = Application::settingsPath();
    // The folder is made first so the write can work on the first run; neither result is checked.
    SettingsFile::makeFolder(QFileInfo(path).path());
    SettingsFile::write(path, settings);
}

void TfmMain::FormDestroy()
{
    picture = QImage();
}

void TfmMain::WMDropFiles(const QList<QUrl> &files)
{
    // Only the first local file among the dropped URLs is opened; the rest are ignored.
    for (const QUrl &file : files) {
        if (file.isLocalFile()) {
            OpenImage(file.toLocalFile());
            return;
        }
    }
}

// --- Commands -------------------------------------------------------------------

void TfmMain::mnOpenClick(QObject *)
{
    // A cancelled dialog changes nothing.
    if (!dlgOpen->Execute())
        return;
    OpenImage(dlgOpen->fileName());
}

void TfmMain::mnEndClick(QObject *)
{
    close();
}

void TfmMain::mnTagClick(QObject *)
{
    mnTagWindow->setTicked(fmTag->isShown());
}

void TfmMain::mnTagWindowClick(QObject *)
{
    // Toggles from the window's actual visibility, not from the tick, so it stays right after the
    // tag window was closed on its own. The tool button is kept in step.
    const bool show = !fmTag->isShown();
    mnTagWindow->setTicked(show);
    if (show)
        WindowPlacement::showActive(fmTag);
    else
        fmTag->hide();
    btnTag->setDown(show);
}

void TfmMain::mnTagCopyClick(QObject *)
{
    // A nonzero tag copies the text control's selection. Otherwise the whole list is copied with
    // its line breaks converted.
    if (mnTagCopy->tag() != 0) {
        // The text control's own copy, which gives CR LF line breaks like its others.
        fmTag->TagList->copy();
        return;
    }
    QGuiApplication::clipboard()->setText(MapMarkup::withCrLf(fmTag->TagList->toPlainText()));
}

void TfmMain::mnSmallLetterClick(QObject *)
{
    mnSmallLetter->setTicked(!mnSmallLetter->ticked());
}

// Shared by the three shape menu items and, through the btn handlers, the tool buttons. For
// example, btnCircleClick passes mnSCircle, so currentShape becomes "circle" and btnCircle goes
// down.
void TfmMain::mnSRectClick(QObject *Sender)
{
    // Runs before currentShape changes, so an unfinished polygon is wiped from the view while Poly
    // is still current.
    ResetArea(true);
    for (MenuItem *item : {mnSRect, mnSCircle, mnSPoly})
        item->setTicked(false);
    if (auto *item = dynamic_cast<MenuItem *>(Sender))
        item->setTicked(true);
    currentShape = HintOf(Sender);
    if (currentShape == Rect)
        btnRect->setDown(true);
    else if (currentShape == Circle)
        btnCircle->setDown(true);
    else if (currentShape == Poly)
        btnPoly->setDown(true);
}

void TfmMain::btnRectClick(QObject *)
{
    mnSRectClick(mnSRect);
}

void TfmMain::btnCircleClick(QObject *)
{
    mnSRectClick(mnSCircle);
}

void TfmMain::btnPolyClick(QObject *)
{
    mnSRectClick(mnSPoly);
}

void TfmMain::mnSDefaultClick(QObject *Sender)
{
    // A default area sized to the whole picture needs no mouse input and goes straight to the link
    // dialog.
    pendingArea = MapMarkup::defaultAreaHead(picture.width(), picture.height());
    GraphDblClick(Sender);
}

void TfmMain::mnBigClick(QObject *)
{
    // Half a step in zoom units; ViewGeometry::scale turns zoom into the drawing scale.
    zoomBy(0.5f, false);
}

void TfmMain::mnSmallClick(QObject *)
{
    zoomBy(-0.5f, false);
}

void TfmMain::mnZoomNormalClick(QObject *)
{
    zoomBy(0.0f, true);
}

void TfmMain::zoomBy(float step, bool reset)
{
    const float previous = zoom;
    // A reset goes to zoom 0. SizeView(false) leaves the window's size alone.
    zoom = reset ? 0.0f : zoom + step;
    // The band's view coordinates go stale under a new scale, so it is hidden.
    theShape->hide();
    if (!SizeView(false)) {
        // Stay at the largest view that can be shown.
        zoom = previous;
        SizeView(false);
        throw AppError(QStringLiteral("表示が大きくなりすぎるため、これ以上拡大できません。"));
    }
}

// --- Opening a picture ----------------------------------------------------------

void TfmMain::OpenImage(const QString &path)
{
    // One load at a time: while a picture decodes the windows take no input, so a
    // second could only come from an event queued before the first began.
    if (m_loading)
        return;
    // Decoded apart first: a picture that fails to load changes nothing, nor does
    // one the user stops. The window goes on answering meanwhile; the wait cursor
    // shows until the map-name dialog asks for the user again (or the error box does).
    WaitCursor busy;
    LoadedPicture loaded;
    {
        // The rollback resets m_loading when the block ends, including when an exception leaves
        // it.
        const QScopedValueRollback<bool> loading(m_loading, true);
        const std::unique_ptr<DecoderJob> job = PictureLoader::start(path);
        LoadProgress::wait(job.get(), QFileInfo(path).fileName(), this);
        loaded = job->result();
    }
    // A stopped load returns with the old picture, title and tags untouched.
    if (loaded.cancelled())
        return;
    // The error is thrown before picture is assigned, so the old picture stays.
    if (!loaded.ok())
        throw AppError(loaded.error);
    picture = loaded.image;

    // Runs against the old zoom; zoom is reset and the window refitted just below.
    ResetArea(true);
    const QFileInfo file(path);
    // The absolute path lets the link dialog make links relative to the picture.
    imagePath = file.absoluteFilePath();
    const QString fileName = file.fileName();
    setWindowTitle(fileName + QStringLiteral(" - Zonefold"));
    Application::setTitle(windowTitle());
    zoom = 0.0f;
    SizeView(true);

    QString mapName;
    busy.release();
    {
        TfmMap map(this);
        // The last four characters are cut off: "photo.jpg" gives "photo". qMax keeps a name
        // shorter than four characters, such as "ab", from giving a negative count, so it yields
        // "".
        map.edMapName->setText(fileName.left(qMax(0, fileName.size() - 4)));
        map.exec();
        // Taken after the dialog closes, however it was closed.
        mapName = map.edMapName->text();
    }

    const MapMarkup::LetterCase letters = letterCase();
    // The whole list is replaced by three newline-ended lines: image, map and closing. Areas are
    // inserted into it later by insertAreaLine.
    fmTag->TagList->setPlainText(
            MapMarkup::imageLine(fileName, mapName, picture.width(), picture.height(), letters)
            + QLatin1Char('\n') + MapMarkup::mapLine(mapName, letters) + QLatin1Char('\n')
            + MapMarkup::closingLine(letters) + QLatin1Char('\n'));
}

// --- The view -------------------------------------------------------------------

bool TfmMain::SizeView(bool fitWindow)
{
    const double scale = ViewGeometry::scale(zoom);
    // A size that cannot be shown clears the view and returns false; zoomBy relies on this to step
    // back.
    if (!ViewGeometry::fits(picture.width() * scale, picture.height() * scale)) {
        Graph->render(QImage(), scale, true, QSize(0, 0));
        return false;
    }
    const QSize view = ViewGeometry::viewSize(picture.size(), zoom);
    // In these states the window manager owns the size, so no fit is made.
    const Qt::WindowStates fixed = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
    if (fitWindow && !picture.isNull() && !(windowState() & fixed))
        this->fitWindow(view);
    // The third argument is true only at the normal zoom of 0.
    Graph->render(picture, scale, zoom == 0.0f, view);
    return true;
}

void TfmMain::fitWindow(const QSize &view)
{
    // The corner is taken before resizing, so the fit and any later refit keep the window anchored
    // there.
    const QPoint corner = WindowPlacement::frame(this).topLeft();
    fitWindowAt(view, corner);
    // Before the window is on the screen (a picture named on the command line) the
    // frame is only what the window manager promised, if anything: fitted again
    // once it is there.
    m_refit = !WindowPlacement::isFramed(this);
    // Kept for setVisible, which refits once the frame exists.
    m_refitView = view;
    m_refitCorner = corner;
}

void TfmMain::fitWindowAt(const QSize &view, const QPoint &corner)
{
    // The menu bar lies between the frame and the fitted client area: it counts as frame.
    const QMargins frame = WindowPlacement::frameMargins(this);
    // The gap between the window's edges and the central widget (the menu bar above it) is added
    // to the frame. For example, with a 31-pixel frame top and a 22-pixel menu bar, around.top is
    // 53.
    const QPoint client = centralWidget()->mapTo(this, QPoint(0, 0));
    const QSize inner = centralWidget()->size();
    const QMargins around = frame
            + QMargins(client.x(), client.y(), width() - client.x() - inner.width(),
                       height() - client.y() - inner.height());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QSize fitted = ViewGeometry::fittedOuterSize(
            view, bvButtons->height(), corner, around, screen, devicePixelRatioF());
    // resize excludes the window frame but includes the menu bar, so only frame is taken back off.
    resize(fitted.shrunkBy(frame));
}

// --- Drawing --------------------------------------------------------------------

void TfmMain::ResetArea(bool hide)
{
    // For a polygon the view is re-rendered, which clears the lines drawn with invertLine. A
    // finished rectangle or circle can stay shown when hide is false.
    if (currentShape == Poly)
        SizeView(false);
    else if (hide)
        theShape->hide();
    pendingArea.clear();
}

void TfmMain::placeShape(const QRectF &bounds)
{
    // The band lies on the view, so its bounds are view coordinates and it
    // scrolls along with the picture.
    theShape->place(bounds);
}

void TfmMain::GraphMouseDown(
        QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers, double X, double Y)
{
    // Other buttons are ignored; the right button abandons the area.
    if (Button != Qt::LeftButton && Button != Qt::MiddleButton && Button != Qt::RightButton)
        return;
    const double scale = ViewGeometry::scale(zoom);
    const int px = ViewGeometry::toPicture(X, scale);
    const int py = ViewGeometry::toPicture(Y, scale);

    if (Button == Qt::RightButton) {
        ResetArea(true);
    } else if (pendingArea.isEmpty()) {
        // The first press starts the area at the picture coordinates of the press.
        pendingArea = MapMarkup::areaHead(currentShape, px, py);
        if (currentShape != Poly) {
            placeShape(QRectF(X, Y, 0, 0));
            theShape->setShape(currentShape == Rect ? ShapeBand::Rectangle : ShapeBand::Circle);
            theShape->show();
        } else {
            theShape->hide();
        }
        startPoint = QPointF(X, Y);
        // The scale is kept so later presses can correct the start point after a zoom.
        startScale = scale;
    } else {
        // A zoom since the first press moved the view under the start point: it is
        // measured where it lies now and converted at the scale it was taken at.
        const QPointF start = startPoint * (scale / startScale);
        // A distance in view pixels at the current scale.
        const int distance = ViewGeometry::distance(QPointF(X, Y), start);
        if (currentShape == Circle) {
            // The radius is converted to picture units, like the centre.
            pendingArea = MapMarkup::withRadius(pendingArea, ViewGeometry::toPicture(distance, scale));
        } else if (currentShape == Poly && distance <= 8) {
            GraphDblClick(Sender);
        } else if (currentShape == Rect) {
            // Built from the second corner and the first corner, each at the scale it was taken
            // at.
            pendingArea = MapMarkup::rectHead(currentShape, px, py,
                                              ViewGeometry::toPicture(startPoint.x(), startScale),
                                              ViewGeometry::toPicture(startPoint.y(), startScale));
        } else {
            pendingArea = MapMarkup::withVertex(pendingArea, px, py);
        }
        // A rectangle or circle is finished by its second press; an empty result files nothing.
        if (currentShape != Poly && !pendingArea.isEmpty())
            GraphDblClick(Sender);
    }
    // The anchor moves to every press, so the polygon's rubber line runs from its latest vertex.
    anchorPoint = QPointF(X, Y);
    lineEndPoint = QPointF(X, Y);
}

void TfmMain::GraphMouseMove(QObject *, Qt::KeyboardModifiers, double X, double Y)
{
    // Nothing is drawn until a first press has started an area.
    if (pendingArea.isEmpty())
        return;
    if (currentShape == Rect) {
        // Normalised so any drag direction works: anchor (50,40) and pointer (20,60) give
        // (20,40,30,20).
        placeShape(QRectF(qMin(X, anchorPoint.x()), qMin(Y, anchorPoint.y()),
                qAbs(X - anchorPoint.x()), qAbs(Y - anchorPoint.y())));
    } else if (currentShape == Circle) {
        const int r = ViewGeometry::distance(QPointF(X, Y), anchorPoint);
        placeShape(QRectF(anchorPoint.x() - r, anchorPoint.y() - r, 2 * r, 2 * r));
    } else if (currentShape == Poly) {
        // The line to the last end is inverted again before the line to the pointer, so each move
        // works on the line the previous move left.
        Graph->invertLine(anchorPoint, lineEndPoint);
        Graph->invertLine(anchorPoint, QPointF(X, Y));
        lineEndPoint = QPointF(X, Y);
    }
}

void TfmMain::GraphDblClick(QObject *Sender)
{
    // The first press of a double click may already have finished the area; the
    // double click then finds nothing to complete and must not file a bare link.
    if (pendingArea.isEmpty())
        return;
    // Relies on the global link dialog existing. A sender tagged 1 (the default-area entries)
    // gives the other title.
    fmHref->setWindowTitle(TagOf(Sender) == 1 ? QStringLiteral("その他の領域")
                                              : QStringLiteral("タグ設定"));
    fmHref->setImagePath(imagePath);
    // A rejected dialog discards the area; the reset below runs either way.
    if (fmHref->exec() == QDialog::Accepted) {
        const QString line = MapMarkup::withLinkTail(pendingArea, fmHref->edHref->text(),
                                                     fmHref->cbTarget->currentText(), letterCase());
        fmTag->insertAreaLine(line);
    }
    ResetArea(false);
}
