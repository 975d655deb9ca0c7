// The graphical installer's 17 images, drawn with QPainter at the size of
// the widget that shows each one, and looked up by file name. Nothing is
// read from disk.
#pragma once

#include <QPixmap>

namespace kx7::inst {

// The named image, drawn on first use (needs a QGuiApplication); a null
// pixmap for a name that is not in the collection.
QPixmap install_image(const char *name);
int install_image_count();
const char *install_image_name(int index);

}  // namespace kx7::inst
