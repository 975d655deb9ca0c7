// Files of the data directory: is it there, make the directory.
#include "app/data-file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "scoped.h"

namespace kx7 {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// check_file_exist answers 1 for an existing regular file and equally for a directory; only a path
// with nothing at it gives 0.
TEST(CheckFileExist, ZeroOnlyWhenMissing) {
  TempDir tmp;
  const fs::path file = tmp.path() / "Debug.txt";
  std::ofstream(file) << "x";
  EXPECT_EQ(check_file_exist(file.c_str()), 1);
  EXPECT_EQ(check_file_exist(tmp.path().c_str()), 1);
  EXPECT_EQ(check_file_exist((tmp.path() / "missing").c_str()), 0);
}

TEST(CheckDir, CreatesOrAcceptsExistingDirectory) {
  TempDir tmp;
  // The mask is pinned to 022 so the created directory's mode can be compared with 0755 whatever
  // mask the test runner has; the old mask is put back at the end.
  const mode_t old_mask = umask(022);
  const fs::path dir = tmp.path() / "logs";
  EXPECT_EQ(check_dir(dir.c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // A second call on the directory that now exists is no error: it also returns 0.
  EXPECT_EQ(check_dir(dir.c_str()), 0);
  umask(old_mask);
}

TEST(CheckDir, FailsWhenParentMissingOrNameIsAFile) {
  TempDir tmp;
  // check_dir makes no missing parents: with "no" absent, making "no/such" fails with -1.
  EXPECT_EQ(check_dir((tmp.path() / "no" / "such").c_str()), -1);
  const fs::path file = tmp.path() / "plain";
  std::ofstream(file) << "x";
  EXPECT_EQ(check_dir(file.c_str()), -1);
}

}  // namespace
}  // namespace kx7
