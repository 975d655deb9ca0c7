// The four web links and the Help menu's pages: each starts the first
// browser found (stand-ins alone on PATH) with its address as the one
// argument, never waiting for it, then the desktop's opener; with none at
// all the user is told at once.
#include <QAction>

#include "gui_fixture.h"
#include "window_programs.h"

namespace kx7::test {
namespace {

class WebLinks : public GuiTest {
 protected:
  WebLinks() : programs(home.scratch() + "/programs") {}
  ProgramStandIns programs;
};

TEST_F(WebLinks, EachOpensItsAddressAsTheBrowsersOneArgument) {
  programs.add("firefox");
  KX7Main &w = start();
  const struct {
    std::function<void()> open;
    const char *address;
  } links[] = {
      {[&] { click("WebLinkUserGuide"); }, "www.orvane.example/jx5_mirvox_user_v1_0.pdf"},
      {[&] { click("WebLinkAboutOrvane"); }, "www.orvane.example/company.php"},
      {[&] { click("WebLinkOtherProds"); }, "www.orvane.example/product_overviews.php"},
      {[&] { click("WebLinkOrvaneMain"); }, "www.orvane.example"},
      {[&] { w.helpTechnical_SupportAction->trigger(); }, "www.orvane.example/support_contact.php"},
      {[&] { w.helpRegister_ProductAction->trigger(); }, "www.orvane.example/product_registration.php"},
      {[&] { w.helpHelp_TopicsAction->trigger(); }, "www.orvane.example/jx5_mirvox_user_v1_0.pdf"},
  };
  size_t opened = 0;
  for (const auto &link : links) {
    SCOPED_TRACE(link.address);
    link.open();
    ASSERT_TRUE(programs.wait_lines(++opened));
    const Started s = started(programs.lines().back());
    EXPECT_EQ(s.program, "firefox");
    EXPECT_EQ(s.argc, 1);
    EXPECT_EQ(s.args, link.address);
  }
  EXPECT_TRUE(dialogs.shown.empty());
  // Each link says where it leads.
  EXPECT_EQ(widget<QWidget>("WebLinkOtherProds")->toolTip(), "Opens www.orvane.example/product_overviews.php");
}

TEST_F(WebLinks, TheNextBrowserWhenTheFirstIsMissing) {
  programs.add("mozilla");
  start();
  click("WebLinkAboutOrvane");
  ASSERT_TRUE(programs.wait_lines(1));
  EXPECT_EQ(started(programs.lines()[0]).program, "mozilla");
  EXPECT_TRUE(dialogs.shown.empty());
}

// With none of the named browsers the desktop's opener opens the page; one
// that fails at once counts as none.
TEST_F(WebLinks, TheDesktopsOpenerAfterTheNamedBrowsers) {
  programs.add("xdg-open");
  start();
  click("WebLinkOtherProds");
  ASSERT_TRUE(programs.wait_lines(1));
  const Started s = started(programs.lines()[0]);
  EXPECT_EQ(s.program, "xdg-open");
  EXPECT_EQ(s.args, "www.orvane.example/product_overviews.php");
  EXPECT_TRUE(dialogs.shown.empty());

  programs.add("xdg-open", false, 4);
  click("WebLinkOtherProds");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "You need firefox, konqueror, mozilla, or xdg-open to view the web page.");
  EXPECT_TRUE(zombie_children().empty());
}

TEST_F(WebLinks, NoBrowserAtAllIsWarnedAtOnce) {
  KX7Main &w = start();
  click("WebLinkOrvaneMain");
  ASSERT_EQ(dialogs.shown.size(), 1u) << "known before the click returns";
  EXPECT_EQ(dialogs.shown[0].icon, QMessageBox::Warning);
  EXPECT_EQ(dialogs.shown[0].caption, "KX7");
  EXPECT_EQ(dialogs.shown[0].text, "You need firefox, konqueror, mozilla, or xdg-open to view the web page.");
  w.helpRegister_ProductAction->trigger();
  EXPECT_EQ(dialogs.shown.size(), 2u);
  EXPECT_TRUE(zombie_children().empty());
}

}  // namespace
}  // namespace kx7::test
