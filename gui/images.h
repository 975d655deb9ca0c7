// The window's image collection: every button, LED, link and logo is drawn
// here with QPainter when the program starts, at its fixed size, and looked
// up by its file name. Nothing is read from disk but the four animations.
#pragma once

#include <QPixmap>
#include <initializer_list>

namespace kx7::gui {

// Sets up the collection; each image is drawn on its first use (needs a
// QGuiApplication, whose device pixel ratio it takes).
void build_images();
// Starts drawing the named images on a helper thread, so that loading the
// fonts and drawing go on while the window builds its widgets and talks to
// the unit; image() waits for them. One batch at a time.
void draw_ahead(std::initializer_list<const char *> names);
// Waits for the batch being drawn, if any. Called before the application
// object goes, which the drawing needs.
void wait_for_images();
// The named image; a null pixmap for a name that is not in the collection.
// Drawn at the screens' device pixel ratio as build_images found it, and
// shown at its fixed size.
const QPixmap &image(const char *name);
// The named image drawn afresh at a given device pixel ratio (null for an
// unknown name): for tests and pictures.
QImage draw_image(const char *name, qreal dpr);

}  // namespace kx7::gui
