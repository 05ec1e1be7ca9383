#pragma once

#include <QColor>
#include <QList>
#include <QPalette>

class QWidget;

namespace tavio::widgets {

// The contrast ratio of two opaque colours as WCAG 2 defines it, from 1 (the same luminance)
// to 21 (black on white). Alpha is ignored.
double ContrastRatio(const QColor &a, const QColor &b);

// What text needs against its background to be readable: 4.5:1, WCAG level AA.
inline constexpr double ReadableContrast = 4.5;

// `designed` when it contrasts with `background` by at least `minimum`. Otherwise the colour of
// the same hue and saturation whose HSL lightness lies nearest to the designed one, stepping
// towards white on a background that white contrasts with more than black does and towards
// black otherwise; when no lightness reaches `minimum`, white or black, whichever was stepped
// towards. So maroon on a dark list becomes the darkest red that is still readable there.
QColor ReadableColour(
    const QColor &designed, const QColor &background, double minimum = ReadableContrast);

// Gives `role` of `widget`'s palette, in each of `groups`, the designed colour made readable
// against the colour of `background` in that group, now and again whenever the widget's palette
// or style changes (a desktop switching to a dark theme while the program runs). Several calls
// for one widget add up; a later call for the same role replaces the earlier one. Every other
// role of the widget's palette is inherited from its parent.
void KeepReadable(QWidget *widget, QPalette::ColorRole role, const QColor &designed,
    QPalette::ColorRole background,
    const QList<QPalette::ColorGroup> &groups
    = { QPalette::Active, QPalette::Inactive, QPalette::Disabled });

} // namespace tavio::widgets
