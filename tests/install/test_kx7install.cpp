// The graphical installer's window on the offscreen platform: its picture,
// the install button over a small CD in throwaway places, and the link and
// Exit buttons. Message boxes are answered by the scripted dialog seam.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "child.h"
#include "fake_dialogs.h"
#include "image-button.h"
#include "install-steps.h"
#include "kx7install-images.h"
#include "kx7install.h"
#include "scoped.h"
#include "stand_ins.h"
#include "text.h"

// Message texts in failures, as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kx7::inst {
namespace {

namespace fs = std::filesystem;

// One fixed widget of the installer window: its object name, the rectangle it must occupy and the
// image it must show.
struct Widget {
  const char *name;
  QRect geometry;
  const char *image;
};

// The rectangles tile the 514×360 window. The top row is 58 high. The middle band runs from y 58
// to 316 in columns 0–125, 125–408 and 408–514, with the centre column split into 90+42+40+86 =
// 258. The bottom row, 44 high, starts at x 0, 103, 246 and 408.
const Widget WIDGETS[] = {
    {"TopLabel", {0, 0, 514, 58}, "Top.gif"},
    {"LeftLabel", {0, 58, 125, 258}, "Left.gif"},
    {"RightLabel", {408, 58, 106, 258}, "Right.gif"},
    {"InstallButton", {125, 58, 283, 90}, "InstallOff.gif"},
    {"ViewGuideButton", {125, 148, 283, 42}, "ViewGuideOff.gif"},
    {"DotLabel1", {125, 190, 283, 40}, "DotFiller.gif"},
    {"DotLabel2", {125, 230, 283, 86}, "DotsFiller.gif"},
    {"ContactUsButton", {0, 316, 103, 44}, "ContactUsOff.gif"},
    {"OtherProdsButton", {103, 316, 143, 44}, "OtherProdsOff.gif"},
    {"RegisterButton", {246, 316, 162, 44}, "RegisterOff.gif"},
    {"ExitButton", {408, 316, 106, 44}, "ExitOff.gif"},
};

constexpr const char *MONITOR =
    "import fcntl, os, time\n"
    "open(\"/proc/self/comm\", \"w\").write(\"kx7mon\")\n"
    "fd = os.open(os.environ[\"HOME\"] + \"/.orvanekx7/kx7mon.lock\", os.O_RDWR | os.O_CREAT, 0o600)\n"
    "for _ in range(50):\n"
    "    try:\n"
    "        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
    "        break\n"
    "    except BlockingIOError:\n"
    "        time.sleep(0.2)\n"
    "else:\n"
    "    raise SystemExit(0)\n"
    "time.sleep(600)\n";

// Compares pixel content through QImage, so a label matches when it shows the same picture as the
// named install image.
bool shows(QLabel *label, const char *image) { return label->pixmap().toImage() == install_image(image).toImage(); }

class KX7InstallWindow : public ::testing::Test {
 protected:
  // Members are built in declaration order. dir_ exists before path() is used, and USER, HOME,
  // KX7_LINK_DIR and KX7_LIB_ROOT are all set before window_, declared last, is constructed.
  KX7InstallWindow()
      : home_(path("home")),
        user_("USER", "root"),
        home_env_("HOME", home_.c_str()),
        links_("KX7_LINK_DIR", path("links").c_str()),
        root_("KX7_LIB_ROOT", path("root").c_str()),
        stand_ins_(path("bin"), test::StandIns::Path::only) {
    // The link directory, the library root and HOME must exist before the install steps write into
    // them.
    for (const std::string &d : {path("links"), path("root"), home_}) fs::create_directories(d);
    // Only these are on PATH: no real browser or crontab can be reached.
    stand_ins_.add("tar", "exec /bin/tar \"$@\"\n");
    stand_ins_.add("bzip2", "exec /bin/bzip2 \"$@\"\n");
    make_cd();
    const std::string calls = path("calls");
    stand_ins_.add("crontab", "echo \"crontab $*\" >> '" + calls + "'\n[ \"$3\" = -l ] || { /bin/cat > '" +
                                  path("crontab") + "'; exit 0; }\necho 'no crontab for root' >&2\nexit 1\n");
    // pkill always exits 1, as though no process matched.
    stand_ins_.add("pkill", "exit 1\n");
    // A monitor holds its data directory's lock while it runs, under its
    // own name; its pid goes into a file for the end of the test.
    stand_ins_.add("kx7mon", "echo $$ >> '" + path("monitors") + "'\nexec /usr/bin/python3 -c '" + MONITOR + "'\n");
    // The last test relies on this directory being the current one when it checks that a refused
    // directory leaves it unchanged.
    window_.setCDMtDir(QString::fromStdString(path("cd")));
    window_.setMainQApp(qApp);
    window_.show();
  }

  ~KX7InstallWindow() override {
    std::istringstream pids(fs::exists(path("monitors")) ? test::read_text_file(path("monitors")) : "");
    for (pid_t pid; pids >> pid;) ::kill(pid, SIGKILL);
  }

  std::string path(const std::string &name) const { return (dir_.path() / name).string(); }

  // A CD with the layout and small stand-ins for its files.
  void make_cd() {
    // Each program file contains its own name. Together with the library's text "core", this lets
    // the install test recognise every copied file by its content.
    fs::create_directories(path("cd/Linux/bin"));
    fs::create_directories(path("cd/Linux/lib"));
    fs::create_directories(path("cd/Linux/images"));
    fs::create_directories(path("libs/usr/local/lib"));
    for (const char *name : {"KX7App", "kx7mon", "kx7-console", "kx7launch", "uninstall"})
      test::write_text_file(path("cd/Linux/bin/") + name, name);
    test::write_text_file(path("cd/Linux/images/RedAnim.gif"), "GIF89a");
    test::write_text_file(path("libs/usr/local/lib/libkx7core.so"), "core");
    // With -C libs the archive member keeps the relative path usr/local/lib/libkx7core.so, which
    // the install test expects to find under the library root.
    const RunResult tar = run_capture(
        {"/bin/tar", "-cjf", path("cd/Linux/lib/kx7_app_libs.tar.bz2"), "-C", path("libs"), "usr/local/lib/libkx7core.so"});
    // A failing tar returns from make_cd and marks the test failed, but the constructor carries
    // on.
    ASSERT_EQ(tar.status, 0) << tar.err;
  }

  // Searches all descendants by object name. A missing child, or one of another type, records a
  // failure that names it, and the call returns null.
  template <typename T>
  T *child(const char *name) {
    T *w = window_.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  void click(const char *name) { QTest::mouseClick(child<ImageButton>(name), Qt::LeftButton); }

  test::TempDir dir_;
  std::string home_;
  test::ScopedEnv user_, home_env_, links_, root_;
  test::StandIns stand_ins_;
  test::FakeDialogs dialogs_;
  KX7Install window_{&dialogs_};
};

// Each table entry's geometry, image size and pixels are checked, along with a pointing-hand
// cursor on ImageButtons only. Then all 17 built-in images must load, and an unknown name must
// give a null image.
TEST_F(KX7InstallWindow, PictureOfImagesAtTheirWidgetsSizes) {
  EXPECT_EQ(window_.objectName(), "KX7Install");
  EXPECT_EQ(window_.windowTitle(), "KX7Install");
  EXPECT_EQ(window_.minimumSize(), QSize(514, 360));
  EXPECT_EQ(window_.maximumSize(), QSize(514, 360));
  for (const Widget &w : WIDGETS) {
    QLabel *label = child<QLabel>(w.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), w.geometry) << w.name;
    EXPECT_EQ(install_image(w.image).size(), w.geometry.size()) << w.image;
    EXPECT_TRUE(shows(label, w.image)) << w.name;
    EXPECT_EQ(label->cursor().shape(), qobject_cast<ImageButton *>(label) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  EXPECT_EQ(install_image_count(), 17);
  for (int i = 0; i < install_image_count(); ++i) EXPECT_FALSE(install_image(install_image_name(i)).isNull());
  EXPECT_EQ(install_image("InstallOn.gif").size(), QSize(283, 90));
  EXPECT_TRUE(install_image("Nothing.gif").isNull());
}

// One press must copy the programs, link KX7App to kx7launch, unpack the library under the root,
// write the config and give cron the link directory's kx7mon. The second press must succeed over
// the files the first one left.
TEST_F(KX7InstallWindow, InstallRunsTheStepsAndSaysSo) {
  click("InstallButton");
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].caption, "Mirvox Install");
  EXPECT_EQ(dialogs_.shown[0].icon, QMessageBox::Information);
  EXPECT_EQ(dialogs_.shown[0].text, "Mirvox successfully installed.");
  EXPECT_EQ(test::read_text_file(home_ + "/.orvanekx7/bin/kx7mon"), "kx7mon");
  EXPECT_EQ(fs::read_symlink(path("links/KX7App")), home_ + "/.orvanekx7/bin/kx7launch");
  EXPECT_EQ(test::read_text_file(path("root/usr/local/lib/libkx7core.so")), "core");
  EXPECT_EQ(test::read_text_file(home_ + "/.orvanekx7/config"), "LAST_IM_TM= \n");
  EXPECT_EQ(test::read_text_file(path("crontab")), "@reboot " + path("links") + "/kx7mon\n");
  EXPECT_TRUE(shows(child<QLabel>("InstallButton"), "InstallOff.gif")) << "its image never changes";
  // Pressed again, the installation completes again.
  click("InstallButton");
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_EQ(dialogs_.shown[1].text, "Mirvox successfully installed.");
  EXPECT_TRUE(window_.isVisible());
}

// The first press runs as the nobody user only inside the block, so it is refused. The second
// press runs as root again and meets a plain file where the console link should go.
TEST_F(KX7InstallWindow, RefusalAndAFailingStepAreWarnings) {
  {
    // Not root by the effective user id, whatever USER says.
    const test::ScopedEffectiveUser nobody(test::NOBODY_UID);
    // GTEST_SKIP returns from the test body, so no later click or expectation runs.
    if (!nobody.ok()) GTEST_SKIP() << "needs root to be another user for a while";
    click("InstallButton");
  }
  // A plain file in the link directory is not one of our links. The failing step must leave it
  // untouched and stop before KX7App is copied.
  test::write_text_file(path("links/kx7-console"), "someone else's");
  click("InstallButton");
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  for (const gui::Box &box : dialogs_.shown) {
    EXPECT_EQ(box.caption, "Mirvox Install");
    EXPECT_EQ(box.icon, QMessageBox::Warning);
  }
  EXPECT_EQ(dialogs_.shown[0].text, "You must be logged int as root to install this application.");
  // The step's text, and below it why.
  EXPECT_TRUE(dialogs_.shown[1].text.startsWith("There was an error installing the binaries.\n\n"));
  EXPECT_TRUE(dialogs_.shown[1].text.contains(QString::fromStdString(path("links/kx7-console"))));
  EXPECT_FALSE(fs::exists(home_ + "/.orvanekx7/bin/KX7App"));
  EXPECT_EQ(test::read_text_file(path("links/kx7-console")), "someone else's");
  EXPECT_TRUE(window_.isVisible());
}

TEST_F(KX7InstallWindow, LinkButtonsOpenTheirPageAndShowPressedForASecond) {
  const std::string opened = path("opened");
  stand_ins_.add("konqueror", "echo \"$1\" >> '" + opened + "'\n");  // firefox is not there
  const struct {
    const char *button, *on, *off;
    std::string address;
  } links[] = {
      {"ContactUsButton", "ContactUsOn.gif", "ContactUsOff.gif", "www.orvane.example/contact_us.php"},
      {"OtherProdsButton", "OtherProdsOn.gif", "OtherProdsOff.gif", "www.orvane.example/product_overviews.php"},
      {"RegisterButton", "RegisterOn.gif", "RegisterOff.gif", "www.orvane.example/product_registration.php"},
      {"ViewGuideButton", "ViewGuideOn.gif", "ViewGuideOff.gif", path("cd") + "/Windows/User_Guide/Mirvox_Manual.pdf"},
  };
  // The four clicks follow each other within the pressed time, so all four pressed images show
  // together.
  for (const auto &l : links) {
    click(l.button);
    EXPECT_TRUE(shows(child<QLabel>(l.button), l.on)) << l.button;
  }
  // The detached page openers can finish in any order, so only the total length is awaited, and
  // each address is then looked for on its own.
  std::string expected;
  for (const auto &l : links) expected += l.address + "\n";
  // The browsers run detached; each writes its line when it gets going.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(opened) && test::read_text_file(opened).size() >= expected.size(); }, 10000));
  std::string got = test::read_text_file(opened);
  for (const auto &l : links) EXPECT_NE(got.find(l.address + "\n"), std::string::npos) << l.address;
  // The extra 200 ms gives every button's timer room to bring back its normal image.
  QTest::qWait(LINK_PRESSED_MS + 200);
  for (const auto &l : links) EXPECT_TRUE(shows(child<QLabel>(l.button), l.off)) << l.button;
}

TEST_F(KX7InstallWindow, WithoutABrowserTheButtonComesBackAndNothingElseHappens) {
  click("RegisterButton");
  EXPECT_TRUE(shows(child<QLabel>("RegisterButton"), "RegisterOn.gif"));
  QTest::qWait(LINK_PRESSED_MS + 200);
  EXPECT_TRUE(shows(child<QLabel>("RegisterButton"), "RegisterOff.gif"));
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(KX7InstallWindow, ExitEndsTheEventLoopWithZero) {
  // The click has to happen inside the running event loop so that Exit can end it. The zero timer
  // queues the click until exec has started.
  QTimer::singleShot(0, [this] { click("ExitButton"); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(shows(child<QLabel>("ExitButton"), "ExitOn.gif"));
}

// The buttons in the order Tab visits them, with what a screen reader says.
const struct {
  const char *button, *name;
} KEYBOARD_ORDER[] = {{"InstallButton", "Install"},      {"ViewGuideButton", "View the User Guide"},
                      {"ContactUsButton", "Contact Us"},  {"OtherProdsButton", "Other Products"},
                      {"RegisterButton", "Register"},     {"ExitButton", "Exit"}};

// The window opens with focus on Install, at index 0.
TEST_F(KX7InstallWindow, TabVisitsEveryButtonAndEnterOrSpacePressesIt) {
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "InstallButton") << "the window opens on Install";
  // The i-th Tab must land on entry i mod 6, so the sixth Tab wraps round to Install.
  for (size_t i = 1; i <= std::size(KEYBOARD_ORDER); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), KEYBOARD_ORDER[i % std::size(KEYBOARD_ORDER)].button);
  }
  // From Install, Backtab goes back to the last button, Exit.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "ExitButton");

  // Return on a link button acts as a click: its pressed image shows.
  child<ImageButton>("RegisterButton")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(shows(child<QLabel>("RegisterButton"), "RegisterOn.gif"));
  // Enter (the keypad's) on Install installs.
  child<ImageButton>("InstallButton")->setFocus();
  // Qt sends the keypad's Enter key as Key_Enter with KeypadModifier, which is a different key
  // from Return.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, "Mirvox successfully installed.");
  // Other keys do nothing; Space on Exit ends the event loop with 0.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
  EXPECT_EQ(dialogs_.shown.size(), 1u);
  child<ImageButton>("ExitButton")->setFocus();
  // Like the Exit click test, the key is queued so that it arrives inside the loop it must end.
  QTimer::singleShot(0, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(shows(child<QLabel>("ExitButton"), "ExitOn.gif"));
}

// Every button must expose the Button role, its spoken name, a press action and focusability.
TEST_F(KX7InstallWindow, ScreenReadersHearButtonsByNameAndCanPressThem) {
  for (const auto &b : KEYBOARD_ORDER) {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(child<ImageButton>(b.button));
    ASSERT_NE(a, nullptr) << b.button;
    EXPECT_EQ(a->role(), QAccessible::Button) << b.button;
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromLatin1(b.name));
    ASSERT_NE(a->actionInterface(), nullptr) << b.button;
    EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(a->state().focusable) << b.button;
  }
  // Pressing through the accessibility action must act like a click and show the pressed image.
  QAccessibleInterface *contact = QAccessible::queryAccessibleInterface(child<ImageButton>("ContactUsButton"));
  contact->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(shows(child<QLabel>("ContactUsButton"), "ContactUsOn.gif"));
}

// A directory without the installer's files is refused with -1 and the previous CD stays. With its
// bin directory made unreadable, the same CD is still accepted with 0. The permissions are then
// put back, so the temporary directory can be removed.
TEST_F(KX7InstallWindow, OnlyAMissingInstallerFileRefusesTheCdDirectory) {
  EXPECT_EQ(window_.setCDMtDir(QString::fromStdString(path("home"))), -1);
  EXPECT_EQ(window_.cdMtDir(), QString::fromStdString(path("cd")));
  ::chmod(path("cd/Linux/bin").c_str(), 0);
  EXPECT_EQ(window_.setCDMtDir(QString::fromStdString(path("cd"))), 0) << "unreadable still counts as there";
  ::chmod(path("cd/Linux/bin").c_str(), 0755);
}

}  // namespace
}  // namespace kx7::inst
