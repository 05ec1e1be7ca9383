#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QLabel;
class QPushButton;
class QWidget;

namespace tavio::widgets {

// The windows are designed in pixels at 120 pixels per inch; everything is scaled by the
// screen's logical DPI / 120 (0.8 at 96 DPI), fonts included.
double DesignScale();
int Scaled(int designPixels);
QSize DesignSize(int width, int height);
QRect DesignRect(int left, int top, int width, int height);

// Places a child at its designed position and size inside its parent.
void PlaceAt(QWidget *widget, int left, int top, int width, int height);

// Widens a label placed by design just enough to show its whole text, when it would cut it:
// a font rounded up at some DPIs, or a longer translation, may need a few pixels more.
void WidenToText(QLabel *label);

// Fonts installed on Debian that stand in for the designed ones: a sans-serif for
// "MS Sans Serif" and "System", a monospace for "Courier New". Height in designed pixels.
enum class FontFace { Sans, Mono };
QFont DesignFont(int pixelHeight, FontFace face = FontFace::Sans, bool bold = false);

// A push button named for tests and in the controls' 13-pixel font. It is never a default
// button: in these windows Enter and Escape press nothing.
QPushButton *DesignButton(QWidget *parent, const char *name, const QString &text);

// A fixed-size window that is not resizable and sits at the centre of its screen.
void FixClientSize(QWidget *window, int width, int height);
void CentreOnScreen(QWidget *window);

} // namespace tavio::widgets
