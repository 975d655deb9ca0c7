// The window's image collection: every button, LED, link and logo is drawn
// here with QPainter when the program starts, at its fixed size, and looked
// up by its file name. Nothing is read from disk but the four animations.
#pragma once

#include <QPixmap>

namespace kx7::gui {

// Sets up the collection; each image is drawn on its first use (needs a
// QGuiApplication).
void build_images();
// The named image; a null pixmap for a name that is not in the collection.
const QPixmap &image(const char *name);
// Names of the collection, for checks.
int image_count();
const char *image_name(int index);

}  // namespace kx7::gui
