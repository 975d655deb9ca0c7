// The installers' file work in a temporary directory: directory modes
// whatever the umask, CD files copied by rename and only when regular,
// files made only when missing, and link names that are ours or not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "install-files.h"
#include "links.h"
#include "scoped.h"
#include "text.h"

namespace kx7::inst {
namespace {

namespace fs = std::filesystem;

// lstat describes a link itself rather than its target, and the mask keeps permission and special
// bits only.
mode_t mode_of(const fs::path &p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// A path that cannot be read yields 0 from the zero-initialised stat.
ino_t inode_of(const fs::path &p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_ino;
}

void write(const fs::path &p, const std::string &text) { test::write_text_file(p, text); }

class FileWork : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path at(const char *name) const { return dir.path() / name; }
};

// The directory is made once under umask 0 and once under 077, and both must end up 0755. The old
// umask is restored before the modes are checked.
TEST_F(FileWork, DirectoriesAre0755WhateverTheUmask) {
  const mode_t old = ::umask(0);
  std::string why;
  EXPECT_TRUE(make_dir(at("open"), &why)) << why;
  ::umask(077);
  EXPECT_TRUE(make_dir(at("closed"), &why)) << why;
  ::umask(old);
  EXPECT_EQ(mode_of(at("open")), 0755u);
  EXPECT_EQ(mode_of(at("closed")), 0755u);
  ::chmod(at("closed").c_str(), 0700);
  EXPECT_TRUE(make_dir(at("closed"), &why));
  EXPECT_EQ(mode_of(at("closed")), 0700u) << "an existing directory is kept as it is";
  write(at("file"), "x");
  // A file in the way counts as a failure, and the reason says it is not a directory.
  EXPECT_FALSE(make_dir(at("file"), &why));
  EXPECT_NE(why.find("not a directory"), std::string::npos) << why;
}

TEST_F(FileWork, CopyReplacesByRenameAndLeavesTheOldFileOnFailure) {
  write(at("new"), "new program");
  write(at("old"), "old program");
  // The inode is taken before the copy. A different inode afterwards shows the target was replaced
  // by a new file rather than written into.
  const ino_t old_inode = inode_of(at("old"));
  std::string why;
  ASSERT_TRUE(copy_cd_file(at("new"), at("old"), 0755, &why)) << why;
  EXPECT_EQ(test::read_text_file(at("old")), "new program");
  EXPECT_NE(inode_of(at("old")), old_inode) << "a running program's file is never written into";
  EXPECT_EQ(mode_of(at("old")), 0755u);
  // The missing source fails, its reason names it, and the content of old stays "new program".
  EXPECT_FALSE(copy_cd_file(at("missing"), at("old"), 0755, &why));
  EXPECT_NE(why.find("missing"), std::string::npos) << why;
  EXPECT_EQ(test::read_text_file(at("old")), "new program");
  // The directory should hold just new and old; a temporary left behind by either copy would make
  // three entries.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "no temporary left";
}

// A CD file that is not a regular file is never read: a link could point at
// a root-only file, a FIFO would hold the installer for good.
TEST_F(FileWork, OnlyRegularFilesOfTheCdAreCopied) {
  write(at("secret"), "root's only");
  ::chmod(at("secret").c_str(), 0600);
  // The link points at a 0600 file, and its name contains a blank.
  fs::create_symlink(at("secret"), at("link out"));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
  fs::create_directory(at("dir"));
  // Each kind fails for its own reason: the link is rejected as a symbolic link, the FIFO and the
  // directory as not regular. No copy is created in any of the three cases.
  const struct {
    const char *name, *said;
  } cases[] = {{"link out", "symbolic link"}, {"fifo", "not a regular file"}, {"dir", "not a regular file"}};
  for (const auto &c : cases) {
    std::string why;
    EXPECT_FALSE(copy_cd_file(at(c.name), at("copy"), 0644, &why)) << c.name;
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(at("copy"))) << c.name;
  }
}

TEST_F(FileWork, AFileIsMadeOnlyWhenMissing) {
  std::string why;
  // The file is created with its content and mode 0644.
  ASSERT_TRUE(write_file_if_missing(at("config"), "LAST_IM_TM= \n", 0644, &why)) << why;
  EXPECT_EQ(test::read_text_file(at("config")), "LAST_IM_TM= \n");
  EXPECT_EQ(mode_of(at("config")), 0644u);
  write(at("config"), "LAST_IM_TM= 03/05/2024 2:02:11 PM\n");
  // The file now exists with other content, so the call still reports success but leaves the file
  // as it is.
  EXPECT_TRUE(write_file_if_missing(at("config"), "LAST_IM_TM= \n", 0644, &why));
  EXPECT_EQ(test::read_text_file(at("config")), "LAST_IM_TM= 03/05/2024 2:02:11 PM\n");
  // Never written through a link.
  fs::create_symlink(at("elsewhere"), at("linked"));
  // A dangling link is refused as not a regular file, and its target is not created through it.
  EXPECT_FALSE(write_file_if_missing(at("linked"), "x", 0644, &why));
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(at("elsewhere")));
}

TEST_F(FileWork, OurLinksAreReplacedAndNothingElseIsTouched) {
  const std::string launcher = "/home/x/.orvanekx7/bin/kx7launch";
  std::string why;
  // With nothing at the name yet, a new link is created.
  ASSERT_TRUE(place_link(at("kx7mon"), launcher, &why)) << why;
  EXPECT_EQ(fs::read_symlink(at("kx7mon")), launcher);
  // An earlier installation's link, from another HOME, is ours too.
  ASSERT_TRUE(place_link(at("kx7mon"), "/root/.orvanekx7/bin/kx7launch", &why)) << why;
  EXPECT_EQ(fs::read_symlink(at("kx7mon")), "/root/.orvanekx7/bin/kx7launch");

  write(at("file"), "mine");
  fs::create_directory(at("dir"));
  fs::create_symlink("/usr/bin/true", at("foreign"));
  // A regular file, a directory and a link to another program are each refused with "left alone".
  // The same inode before and after shows none of them was replaced.
  for (const char *name : {"file", "dir", "foreign"}) {
    const ino_t before = inode_of(at(name));
    EXPECT_FALSE(place_link(at(name), launcher, &why)) << name;
    EXPECT_NE(why.find("left alone"), std::string::npos) << why;
    EXPECT_EQ(inode_of(at(name)), before) << name;
  }
  EXPECT_EQ(test::read_text_file(at("file")), "mine");

  // Only a link to the given target is removed. Here the link points to another installation, so
  // the call succeeds and keeps it.
  EXPECT_TRUE(remove_link_to(at("kx7mon"), launcher, &why));
  EXPECT_TRUE(fs::is_symlink(at("kx7mon"))) << "it points to another installation";
  EXPECT_TRUE(remove_link_to(at("kx7mon"), "/root/.orvanekx7/bin/kx7launch", &why)) << why;
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("kx7mon"))));
  // A missing name counts as done.
  EXPECT_TRUE(remove_link_to(at("kx7mon"), launcher, &why)) << "nothing there is fine";
  // A regular file is not a link to the launcher, so the call succeeds and the file stays.
  EXPECT_TRUE(remove_link_to(at("file"), launcher, &why));
  EXPECT_TRUE(fs::exists(at("file")));
}

}  // namespace
}  // namespace kx7::inst
