/*
 * Checks how the program's paths are built from the environment. Data-directory paths come from
 * HOME and are empty without it. The mounts file and serial ports have fixed defaults that
 * KX7_MOUNTS and KX7_SERIAL_DIR redirect. The command file is joined to a mount point. ScopedEnv
 * sets or clears one variable for a scope, so each test sees only what it sets.
 */
#include "app/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "scoped.h"

namespace kx7 {
namespace {

using test::ScopedEnv;
using test::TempDir;

TEST(DataPath, BuiltFromHomeDataDirAndEntry) {
  // The space in HOME shows the value is joined as it stands, with no quoting or splitting.
  ScopedEnv home("HOME", "/home/op erator");
  EXPECT_TRUE(home_is_set());
  EXPECT_EQ(data_path("config"), "/home/op erator/.orvanekx7/config");
  EXPECT_EQ(data_path("logs", "kx7_application.log"), "/home/op erator/.orvanekx7/logs/kx7_application.log");
}

TEST(DataPath, EmptyWithoutHome) {
  // A null value and an empty string are both tried, and each must count as no home, giving empty
  // paths rather than ones rooted at "/".
  for (const char *value : {static_cast<const char *>(nullptr), ""}) {
    ScopedEnv home("HOME", value);
    EXPECT_FALSE(home_is_set());
    EXPECT_EQ(data_path("config"), "");
    EXPECT_EQ(data_path("logs", "kx7_application.log"), "");
  }
}

TEST(PlatformPaths, DefaultsWhenVariablesUnsetOrEmpty) {
  for (const char *value : {static_cast<const char *>(nullptr), ""}) {
    ScopedEnv mounts("KX7_MOUNTS", value);
    ScopedEnv serial("KX7_SERIAL_DIR", value);
    EXPECT_EQ(mounts_path(), "/proc/mounts");
    EXPECT_EQ(serial_port_path(0), "/dev/ttyS0");
    EXPECT_EQ(serial_port_path(1), "/dev/ttyS1");
  }
}

TEST(PlatformPaths, RedirectedByVariables) {
  ScopedEnv mounts("KX7_MOUNTS", "/tmp/t/mounts");
  // The directory ends in a slash, yet the expected port path has a single slash before ttyS1.
  ScopedEnv serial("KX7_SERIAL_DIR", "/tmp/t/serial/");
  EXPECT_EQ(mounts_path(), "/tmp/t/mounts");
  EXPECT_EQ(serial_port_path(1), "/tmp/t/serial/ttyS1");
}

TEST(CommandFilePath, JoinedWithExactlyOneSlash) {
  const struct {
    const char *mount_point;
    const char *expected;
  } cases[] = {
      {"/", "/kx7cmd"},
      {"/data", "/data/kx7cmd"},
      {"/data/", "/data/kx7cmd"},
      {"/media/my disk", "/media/my disk/kx7cmd"},
  };
  // Streaming the mount point names the failing case. "/" and "/data/" show that an existing
  // trailing slash is not doubled.
  for (const auto &c : cases) EXPECT_EQ(command_file_path(c.mount_point), c.expected) << c.mount_point;
}

}  // namespace
}  // namespace kx7
