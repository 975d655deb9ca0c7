// What the installers read from outside: tar's listing of the library
// archive, mount-table lines, the manifest, and the launcher's choices.
#include <gtest/gtest.h>

#include "launch-table.h"
#include "lib-archive.h"
#include "manifest.h"

namespace kx7::inst {
namespace {

TEST(LibArchive, OnlyFilesRightInTheLibraryDirectory) {
  std::vector<std::string> members;
  std::string why;
  ASSERT_TRUE(check_lib_members("usr/local/lib/libkx7core.so\nusr/local/lib/libkx7smtp.so\n", &members, &why));
  EXPECT_EQ(members, (std::vector<std::string>{"usr/local/lib/libkx7core.so", "usr/local/lib/libkx7smtp.so"}));
  for (const char *bad : {"etc/passwd", "/usr/local/lib/libx.so", "usr/local/lib/", "usr/local/lib/x/y.so",
                          "usr/local/lib/..", "./usr/local/lib/libx.so", "usr/local/lib/a\\nb", "usr/local/libx.so"}) {
    EXPECT_FALSE(check_lib_members(std::string("usr/local/lib/libkx7core.so\n") + bad + "\n", &members, &why)) << bad;
    EXPECT_NE(why.find(bad), std::string::npos) << why;
    EXPECT_TRUE(members.empty());
  }
  EXPECT_FALSE(check_lib_members("", &members, &why));
}

TEST(Manifest, ReadsBackWhatWasWrittenAndRefusesWayOut) {
  const Manifest m{{"bin/kx7mon", "images/RedAnim.gif", "uninstall"}, {"usr/local/lib/libkx7core.so"}};
  std::vector<std::string> refused;
  const Manifest back = parse_manifest(manifest_text(m), &refused);
  EXPECT_EQ(back.data, m.data);
  EXPECT_EQ(back.lib, m.lib);
  EXPECT_TRUE(refused.empty());
  parse_manifest("data ../../etc/passwd\ndata /etc/passwd\nlib etc/passwd\nlib usr/local/lib/../../../etc/x\n"
                 "data bin//x\nsomething else\ndata \n",
                 &refused);
  EXPECT_EQ(refused.size(), 7u);
}

TEST(Launcher, NamesAndLibraryPath) {
  for (const char *name : {"KX7App", "kx7mon", "kx7-console"}) EXPECT_TRUE(launchable_name(name)) << name;
  for (const char *name : {"kx7launch", "kx7App", "instcon", "", "KX7App2"}) EXPECT_FALSE(launchable_name(name)) << name;
  EXPECT_EQ(launch_library_path(nullptr), "/usr/local/lib");
  EXPECT_EQ(launch_library_path(""), "/usr/local/lib");
  EXPECT_EQ(launch_library_path("/opt/x"), "/opt/x:/usr/local/lib");
}

}  // namespace
}  // namespace kx7::inst
