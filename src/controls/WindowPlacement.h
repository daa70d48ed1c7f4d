#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Window positions and sizes as the settings file keeps them: those of the frame
// on the screen. A window manager adds the frame a moment after a window is shown;
// a position applied before that would land off by the frame's width.
namespace WindowPlacement {

// Waits (briefly, at most a second) until the window manager has framed a shown
// window. Returns at once where there is no window manager to wait for.
void waitForFrame(QWidget *window);

// Whether the window manager has framed the window by now.
bool isFramed(QWidget *window);

// The frame around the client area: as drawn now; for a hidden window, as it was
// when last shown; for a window never shown, as the window manager says it will
// draw it. Empty where none is known (no window manager).
QMargins frameMargins(QWidget *window);

// Takes note of the frame a shown window has, for the time it is hidden: a hidden
// window has none on X. To be called before the window is hidden.
void keepFrame(QWidget *window);

// The window's outer rectangle on the screen, frame and caption bar included. A
// window not framed yet has its frame's corner where it was moved to.
QRect frame(QWidget *window);

// The outer rectangle the window would have centred on the screen (or on `area`)
// at its size.
QRect centredFrame(QWidget *window);
QRect centredFrame(QWidget *window, const QRect &area);

// Centres a window on the screen (or on `area`), frame included as far as it is
// known now.
void centreNow(QWidget *window);
void centreNow(QWidget *window, const QRect &area);

// Centres a window that is being shown on the screen, frame included: at once with
// the frame known so far, and again once the window manager has framed it (unless
// the user has moved or resized it by then).
void centreOnScreen(QWidget *window);
// The same over the frame of `over` when that is on the screen (kept within the
// screen), and on the screen otherwise.
void centreOver(QWidget *window, QWidget *over);

// Makes a window about to be shown no larger than the free area of its screen (the
// screen less its panels) with the frame it will get, nor smaller than it must be.
// The frame is the caller's guess: a window not shown yet cannot ask for its own
// without being made before its time.
void fitToScreen(QWidget *window, const QMargins &frame);

void moveFrame(QWidget *window, const QPoint &topLeft);
void resizeFrame(QWidget *window, const QSize &outerSize);

// Shows a window in its normal state, not minimised, raised over the others and
// active, as a window the program shows is shown.
void showActive(QWidget *window);

} // namespace WindowPlacement
