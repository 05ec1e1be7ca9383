#include "windows/ProgramIcon.h"

#include <QImage>
#include <QPixmap>

namespace tavio::windows {

QIcon ProgramIcon()
{
    QIcon icon;
    for (std::size_t i = 0; i < std::size(ProgramIconSizes); ++i) {
        const int size = ProgramIconSizes[i];
        // Read where they are built in; the pixmap takes a copy.
        const QImage image(reinterpret_cast<const uchar *>(ProgramIconPixels[i]), size, size,
            size * int(sizeof(quint32)), QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace tavio::windows
