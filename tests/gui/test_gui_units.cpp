// Pieces of the GUI that need no unit: the display check, the image
// collection and the widget style.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QProxyStyle>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app-style.h"
#include "display-check.h"
#include "images.h"
#include "scoped.h"

namespace kx7::test {
namespace {

TEST(DisplayCheck, AnyOfTheThreeVariablesIsADisplay) {
  struct Case {
    const char *qpa, *x11, *wayland;
    bool available;
  };
  const Case cases[] = {{nullptr, nullptr, nullptr, false}, {"", "", "", false}, {"offscreen", nullptr, nullptr, true},
                        {nullptr, ":1", nullptr, true},     {nullptr, nullptr, "wayland-0", true}};
  for (const Case &c : cases) {
    ScopedEnv qpa("QT_QPA_PLATFORM", c.qpa), x11("DISPLAY", c.x11), wayland("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(display_available(), c.available) << (c.qpa ? c.qpa : "-") << (c.x11 ? c.x11 : "-");
  }
  EXPECT_NE(std::string(no_display_message("KX7App")).find("KX7App: no display"), std::string::npos);
}

TEST(Images, EveryNamedImageIsDrawnAtItsSize) {
  gui::build_images();
  // Some drawn on the helper thread (an unknown name is skipped), the rest
  // on demand.
  gui::draw_ahead({"Mirvox_KX7_Logo-9.24.05.gif", "SyncOff.gif", "GreyLed.gif", "NoSuch.gif"});
  struct Size {
    std::string name;
    int w, h;
  };
  std::vector<Size> sizes = {{"GreenLed.gif", 10, 10},       {"GreyLed.gif", 10, 10},
                             {"OrangeLed.gif", 10, 10},      {"RedLed.gif", 10, 10},
                             {"WhiteLed.gif", 10, 10},       {"RestoreDefaultsOn.gif", 40, 40},
                             {"topnav_rightspacer.bmp", 109, 81}};
  for (const char *b : {"Main", "Save", "Stop", "Sync"})
    for (const char *s : {"Grey", "Off", "On"}) sizes.push_back({std::string(b) + s + ".gif", 58, 81});
  for (const char *l : {"UserGuide", "WebOrvaneAbout", "WebOrvaneOtherProd", "WebMainOrvane"})
    for (const char *s : {"Off", "On"}) sizes.push_back({std::string(l) + s + ".gif", 140, 25});
  for (const Size &s : sizes) {
    const QPixmap &p = gui::image(s.name.c_str());
    EXPECT_EQ(p.size(), QSize(s.w, s.h)) << s.name;
  }
  for (const char *logo : {"kx7.gif", "Mirvox_KX7_Logo-9.24.05.gif", "Orvane-MirvoxKX7FrameLogo-9.29.05.gif"})
    EXPECT_FALSE(gui::image(logo).isNull()) << logo;
  EXPECT_TRUE(gui::image("NoSuch.gif").isNull());
  // The button states differ: a grey button is not the enabled one.
  EXPECT_NE(gui::image("MainOff.gif").toImage(), gui::image("MainGrey.gif").toImage());
  EXPECT_NE(gui::image("RedLed.gif").toImage(), gui::image("GreenLed.gif").toImage());
  // An opaque image has no alpha channel, as a pixmap filled opaque has none.
  EXPECT_FALSE(gui::image("SyncOff.gif").hasAlphaChannel());
  EXPECT_TRUE(gui::image("GreyLed.gif").hasAlphaChannel());
  gui::wait_for_images();  // nothing left to wait for
}

// On a screen of two device pixels a pixel every image is drawn with twice
// the pixels, and still shows at its size.
TEST(Images, DrawnAtTheScreensDevicePixelRatio) {
  gui::build_images();
  for (const char *name : {"GreenLed.gif", "SyncOff.gif", "WebMainOrvaneOff.gif", "Mirvox_KX7_Logo-9.24.05.gif"}) {
    SCOPED_TRACE(name);
    const QImage one = gui::draw_image(name, 1);
    const QImage two = gui::draw_image(name, 2);
    EXPECT_EQ(two.size(), one.size() * 2);
    EXPECT_EQ(two.devicePixelRatio(), 2);
    EXPECT_EQ(two.deviceIndependentSize(), QSizeF(one.size()));
    // Drawn afresh, not one pixel blown up to four: the finer image has
    // more distinct colours along its edges.
    EXPECT_NE(two.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation), one.convertToFormat(two.format()));
  }
  EXPECT_TRUE(gui::draw_image("NoSuch.gif", 2).isNull());
  EXPECT_EQ(gui::image("GreenLed.gif").devicePixelRatio(), qApp->devicePixelRatio());
}

TEST(Images, AnimationsAreRealGifFilesQtCanRead) {
  for (const char *name : {"RedAnim.gif", "OrangeAnim.gif", "GreenAnim.gif", "BackupAnim.gif"}) {
    const QString path = QString::fromLatin1(KX7_ANIMATIONS_DIR) + "/" + name;
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "gif") << name;
    EXPECT_TRUE(reader.supportsAnimation()) << name;
    EXPECT_GE(reader.imageCount(), 2) << name;
  }
}

// The menu bar asks for its overflow button's icon as it is made; reading
// Qt's own PNG of it would load every image format plugin first.
TEST(AppStyle, DrawsTheOverflowIconAndLeavesEveryOtherIconToThePlatformStyle) {
  std::unique_ptr<QStyle> style(gui::make_app_style());
  const QImage overflow =
      style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage();
  ASSERT_FALSE(overflow.isNull());
  int ink = 0;
  for (int y = 0; y < overflow.height(); ++y)
    for (int x = 0; x < overflow.width(); ++x) ink += qAlpha(overflow.pixel(x, y)) > 0 ? 1 : 0;
  EXPECT_GT(ink, 0);
  EXPECT_LT(ink, overflow.width() * overflow.height());
  QStyle *platform = qobject_cast<QProxyStyle *>(style.get())->baseStyle();
  EXPECT_EQ(platform->name(), QApplication::style()->name());
  const auto icon = [](const QStyle *s, QStyle::StandardPixmap which) {
    return s->standardIcon(which).pixmap(16, 16).toImage();
  };
  // Not the platform style's own, which it reads from a file.
  EXPECT_NE(overflow, icon(platform, QStyle::SP_ToolBarHorizontalExtensionButton));
  EXPECT_FALSE(icon(style.get(), QStyle::SP_MessageBoxWarning).isNull());
  EXPECT_EQ(icon(style.get(), QStyle::SP_MessageBoxWarning), icon(platform, QStyle::SP_MessageBoxWarning));
}

}  // namespace
}  // namespace kx7::test
