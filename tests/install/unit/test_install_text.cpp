// What the installers read from outside: tar's listing of the library
// archive, the manifest, a process's cgroups, and the launcher's choices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "launch-table.h"
#include "lib-archive.h"
#include "lock-holders.h"
#include "manifest.h"
#include "scoped.h"
#include "text.h"

namespace kx7::inst {
namespace {

namespace fs = std::filesystem;

// A member line in tar's verbose listing form: mode, owner/group, size, date, time and path. The
// refusing cases below each follow this good member, and repeating it is what makes the "twice"
// case.
constexpr const char *CORE_LINE = "-rw-r--r-- 0/0          4096 2024-05-01 10:00 usr/local/lib/libkx7core.so\n";

// Two regular files with different owners, one with a versioned suffix after ".so", are both
// accepted. Each member's size comes from the listing's size field.
TEST(LibArchive, AListingOfRegularLibrariesGivesTheirNamesAndSizes) {
  std::vector<LibMember> members;
  std::string why;
  // On success the members come back in listing order. On failure `why` holds the reason, which is
  // printed if the assertion fails.
  ASSERT_TRUE(check_lib_listing(std::string(CORE_LINE) +
                                    "-rwxr-xr-x 1000/1000 12 2024-05-01 10:00 usr/local/lib/libkx7smtp.so.1.0\n",
                                &members, &why))
      << why;
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].path, "usr/local/lib/libkx7core.so");
  EXPECT_EQ(members[0].size, 4096u);
  EXPECT_EQ(members[1].path, "usr/local/lib/libkx7smtp.so.1.0");
  EXPECT_EQ(members[1].size, 12u);
}

// Each hostile member refuses the whole archive, whatever came before it.
TEST(LibArchive, AnyOtherMemberRefusesTheWholeArchive) {
  // Each case pairs a listing line with a fragment the reason must contain. The first six differ
  // only in the type letter: symbolic link, hard link, character device, block device, FIFO and
  // directory. The path cases cover a name outside usr/local/lib, a subdirectory, "..", an
  // absolute path, a name that is not a lib*.so, and an escaped newline.
  const struct {
    const char *line, *said;
  } cases[] = {
      {"lrwxrwxrwx 0/0 0 2024-05-01 10:00 usr/local/lib/libx.so -> /etc/shadow", "not a regular file"},
      {"hrw------- 0/0 0 2024-05-01 10:00 usr/local/lib/libx.so link to usr/local/lib/libkx7core.so",
       "not a regular file"},
      {"crw-rw-rw- 0/0 1,3 2024-05-01 10:00 usr/local/lib/libx.so", "not a regular file"},
      {"brw-rw---- 0/6 8,0 2024-05-01 10:00 usr/local/lib/libx.so", "not a regular file"},
      {"prw-r--r-- 0/0 0 2024-05-01 10:00 usr/local/lib/libx.so", "not a regular file"},
      {"drwxr-xr-x 0/0 0 2024-05-01 10:00 usr/local/lib/libx.so/", "not a regular file"},
      {"-rw-r--r-- 0/0 9 2024-05-01 10:00 etc/cron.d/x", "not a shared library"},
      {"-rw-r--r-- 0/0 9 2024-05-01 10:00 usr/local/lib/x/libx.so", "not a shared library"},
      {"-rw-r--r-- 0/0 9 2024-05-01 10:00 usr/local/lib/../../../etc/libx.so", "not a shared library"},
      {"-rw-r--r-- 0/0 9 2024-05-01 10:00 /usr/local/lib/libx.so", "not a shared library"},
      {"-rw-r--r-- 0/0 9 2024-05-01 10:00 usr/local/lib/README", "not a shared library"},
      {"-rw-r--r-- 0/0 9 2024-05-01 10:00 usr/local/lib/lib\\nx.so", "not a shared library"},
      {"-rw-r--r-- 0/0 268435457 2024-05-01 10:00 usr/local/lib/libbig.so", "larger than"},
      {"-rw-r--r-- 0/0 4096 2024-05-01 10:00 usr/local/lib/libkx7core.so", "twice"},
      {"-rw-r--r-- 0/0", "cannot be read"},
  };
  // Every case is appended after CORE_LINE, so an accepted member always comes first and must not
  // rescue the archive.
  for (const auto &c : cases) {
    std::vector<LibMember> members;
    std::string why;
    EXPECT_FALSE(check_lib_listing(std::string(CORE_LINE) + c.line + "\n", &members, &why)) << c.line;
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
    // A refusal leaves no members behind, not even the good first one.
    EXPECT_TRUE(members.empty());
  }
  // An empty listing is refused as well.
  std::vector<LibMember> members;
  std::string why;
  EXPECT_FALSE(check_lib_listing("", &members, &why));
}

// A round trip: manifest_text writes the data and lib names, and parse_manifest reads them back.
// The names include a space, a backslash, a newline followed by text shaped like another manifest
// line, and a tab with a DEL.
TEST(Manifest, OddNamesComeBackAsTheyWereOneLineEach) {
  const Manifest m{{"bin/kx7mon", "images/RedAnim.gif", "uninstall", "images/a b.gif", "images/x.gif\\y",
                    "images/x.gif\ndata email-opts", "images/tab\t.gif\x7f"},
                   {"usr/local/lib/libkx7core.so", "usr/local/lib/libkx7smtp.so.1"}};
  const std::string text = manifest_text(m);
  std::vector<std::string> refused;
  const Manifest back = parse_manifest(text, &refused);
  EXPECT_EQ(back.lib, m.lib);
  // Had the newline been written raw, the text after it would read back as a separate "data
  // email-opts" line.
  EXPECT_EQ(text.find("\ndata email-opts"), std::string::npos) << text;
  // A name with a control character is never one an installation makes:
  // it is written safely but not followed back.
  EXPECT_EQ(back.data, (std::vector<std::string>{"bin/kx7mon", "images/RedAnim.gif", "uninstall", "images/a b.gif",
                                                 "images/x.gif\\y"}));
  // The two refused names are the one with the newline and the one with the tab and DEL.
  EXPECT_EQ(refused.size(), 2u);
}

// Only what an installation makes is ever removed: the user's settings,
// files elsewhere and anything unknown are refused.
TEST(Manifest, OnlyNamesAnInstallationMakesAreTaken) {
  // The 19 refusals are 14 data names, 4 lib names and the unknown "something else" line. The "#
  // header" line is skipped without being counted.
  std::vector<std::string> refused;
  const Manifest m = parse_manifest(
      "# header\n"
      "data bin/KX7App\ndata bin/kx7launch\ndata uninstall\ndata images/logo.gif.bak\n"
      "data email-opts\ndata smtp-settings\ndata config\ndata logs/kx7_application.log\ndata manifest\n"
      "data bin/other\ndata images/readme.txt\ndata images/sub/x.gif\ndata images/.gif/..\ndata ../../etc/passwd\n"
      "data /etc/passwd\ndata bin//kx7mon\ndata \\x\ndata \\\n"
      "lib usr/local/lib/libkx7core.so\nlib etc/passwd\nlib usr/local/lib/../../../etc/x\nlib usr/local/lib/README\n"
      "lib usr/local/lib/sub/libx.so\nsomething else\n",
      &refused);
  EXPECT_EQ(m.data, (std::vector<std::string>{"bin/KX7App", "bin/kx7launch", "uninstall", "images/logo.gif.bak"}));
  EXPECT_EQ(m.lib, (std::vector<std::string>{"usr/local/lib/libkx7core.so"}));
  EXPECT_EQ(refused.size(), 19u);
}

// service_of_cgroup takes the text of a process's cgroup file and returns the systemd service it
// sits under, or an empty string when it sits under none.
TEST(Cgroups, TheServiceAProcessRunsUnder) {
  EXPECT_EQ(service_of_cgroup("0::/system.slice/kx7mon.service\n"), "kx7mon.service");
  // With cgroup v1 controller lines mixed in with the unified "0::" line, the answer is the same.
  EXPECT_EQ(service_of_cgroup("12:pids:/system.slice/kx7mon.service\n1:name=systemd:/system.slice/kx7mon.service\n"
                              "0::/system.slice/kx7mon.service\n"),
            "kx7mon.service");
  // A session scope, the root cgroup and empty text give no service. Any service counts, not only
  // the monitor's own.
  EXPECT_EQ(service_of_cgroup("0::/user.slice/user-0.slice/session-3.scope\n"), "");
  EXPECT_EQ(service_of_cgroup("0::/system.slice/cron.service\n"), "cron.service");
  EXPECT_EQ(service_of_cgroup("0::/\n"), "");
  EXPECT_EQ(service_of_cgroup(""), "");
  // A line it cannot read is passed over, and ".service" with nothing before it is not a service
  // name.
  EXPECT_EQ(service_of_cgroup("garbage\n0::/.service\n"), "");
}

// launchable_name takes only exact names: case matters, no suffix is allowed, and the launcher's
// own name and the empty name are refused. launch_library_path puts a non-empty given path first,
// then ":/usr/local/lib"; null or empty gives "/usr/local/lib" alone.
TEST(Launcher, NamesAndLibraryPath) {
  for (const char *name : {"KX7App", "kx7mon", "kx7-console"}) EXPECT_TRUE(launchable_name(name)) << name;
  for (const char *name : {"kx7launch", "kx7App", "instcon", "", "KX7App2"}) EXPECT_FALSE(launchable_name(name)) << name;
  EXPECT_EQ(launch_library_path(nullptr), "/usr/local/lib");
  EXPECT_EQ(launch_library_path(""), "/usr/local/lib");
  EXPECT_EQ(launch_library_path("/opt/x"), "/opt/x:/usr/local/lib");
}

// The launcher is told by what it is: the same file through a link, or a
// copy of it, whatever the name.
TEST(Launcher, SameProgramByWhatItIs) {
  // The files are compared by what they hold. "other" has the same length as the launcher and
  // differs only in its last bytes, past the first 100000, so a comparison of the start alone
  // would not tell them apart. "shorter" differs in length.
  test::TempDir dir;
  const fs::path launcher = dir.path() / "kx7launch";
  test::write_text_file(launcher, std::string(100000, 'L') + "end");
  fs::create_symlink(launcher, dir.path() / "kx7-console");
  fs::create_hard_link(launcher, dir.path() / "KX7App");
  fs::copy_file(launcher, dir.path() / "copy");
  test::write_text_file(dir.path() / "other", std::string(100000, 'L') + "eNd");
  test::write_text_file(dir.path() / "shorter", "L");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  // The link, the hard link, the copy and the launcher itself all count as the same program.
  for (const char *same : {"kx7-console", "KX7App", "copy", "kx7launch"})
    EXPECT_TRUE(same_program((dir.path() / same).string(), launcher.string())) << same;
  // A missing name and a FIFO are never taken for the launcher.
  for (const char *other : {"other", "shorter", "missing", "fifo"})
    EXPECT_FALSE(same_program((dir.path() / other).string(), launcher.string())) << other;
}

}  // namespace
}  // namespace kx7::inst
