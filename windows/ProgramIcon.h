#pragma once

#include <QIcon>
#include <QtGlobal>

#include <iterator>

namespace tavio::windows {

// The sizes the icon is built in at: those Qt's X11 windows hand the desktop (_NET_WM_ICON)
// for a scalable icon, which the other sizes are scaled from.
inline constexpr int ProgramIconSizes[] = { 16, 32, 64, 128 };

// Each size's pixels, premultiplied ARGB, row by row: app/anniversaries.svg as Qt's SVG renderer
// draws it, drawn by RenderProgramIcon when the program is built.
extern const quint32 *const ProgramIconPixels[std::size(ProgramIconSizes)];

// The program's icon for its windows. Built in as pixels: drawing the SVG at each start took
// Qt's SVG library and its icon plugin, a fifteenth of the window's start-up.
QIcon ProgramIcon();

} // namespace tavio::windows
