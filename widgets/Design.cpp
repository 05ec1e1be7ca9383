/*
 * Converts design pixels to screen pixels and builds fonts, buttons and window geometry from them.
 * The factor is read from the primary screen on each call, so geometry already set does not follow
 * a later DPI change.
 */
#include "widgets/Design.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace tavio::widgets {

double DesignScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return (std::isfinite(dpi) && dpi > 0) ? dpi / 120.0 : 0.8;
}

int Scaled(int designPixels)
{
    // Rounds to the nearest pixel: at 96 DPI, 13 gives 10.4 and so 10.
    return static_cast<int>(std::lround(designPixels * DesignScale()));
}

QSize DesignSize(int width, int height)
{
    return { Scaled(width), Scaled(height) };
}

QRect DesignRect(int left, int top, int width, int height)
{
    // Position and size are rounded separately, so edges can shift by a pixel: at 0.8, left 3 and
    // width 3 end at 4, though 6 scales to 5.
    return { Scaled(left), Scaled(top), Scaled(width), Scaled(height) };
}

void PlaceAt(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(DesignRect(left, top, width, height));
}

void WidenToText(QLabel *label)
{
    // Measured in screen pixels with the current font, so font, text and geometry must be set
    // first.
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    const int room = label->contentsRect().width();
    if (needed > room) {
        label->resize(label->width() + needed - room, label->height());
    }
}

QFont DesignFont(int pixelHeight, FontFace face, bool bold)
{
    QFont font(face == FontFace::Mono ? QStringLiteral("Liberation Mono")
                                      : QStringLiteral("Liberation Sans"));
    font.setStyleHint(face == FontFace::Mono ? QFont::Monospace : QFont::SansSerif);
    // Qt rejects a pixel size of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, Scaled(pixelHeight)));
    font.setBold(bold);
    return font;
}

QPushButton *DesignButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(DesignFont(13));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void FixClientSize(QWidget *window, int width, int height)
{
    window->setFixedSize(DesignSize(width, height));
}

void CentreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // The frame follows the window's current size, so fix the size before centring.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace tavio::widgets
