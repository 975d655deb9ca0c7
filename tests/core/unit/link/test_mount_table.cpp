/*
 * These tests cover unit_candidate, which takes one mount table line, decides whether its volume
 * could hold a unit and, if so, writes the decoded mount point into its second argument. Lines
 * whose source is rootfs, proc, tmpfs or a host:path are refused. Three-digit octal escapes are
 * decoded, and a cut-short escape stays as text. A mount point that is relative, empty or holds a
 * NUL once decoded is refused.
 */
#include <gtest/gtest.h>

#include "link/mount-table.h"

namespace kx7 {
namespace {

TEST(MountTable, CandidatesAndMountPoints) {
  struct Case {
    const char *line;
    bool candidate;
    const char *mount;
  } cases[] = {
      {"/dev/sda1 /data ext4 rw 0 0", true, "/data"},
      {"/dev/root / ext4 rw 0 0", true, "/"},
      {"rootfs / rootfs rw 0 0", false, ""},
      {"proc /proc proc rw 0 0", false, ""},
      {"tmpfs /dev/shm tmpfs rw 0 0", false, ""},
      {"/dev/sdb1 /mnt/my\\040disk ext4 rw 0 0", true, "/mnt/my disk"},
      {"/dev/sdb1", false, ""},  // no mount point field
      {"", false, ""},
      {"/dev/x /a\\04 ext4", true, "/a\\04"},  // truncated escape kept as text
      {"/dev/sdc1 /mnt/two\\012lines ext4 rw 0 0", true, "/mnt/two\nlines"},
      {"/dev/kx7cd /tmp/a\\040b\\011c fuse ro 0 0", true, "/tmp/a b\tc"},
      {"/dev/sr0 /mnt/back\\134slash iso9660 ro 0 0", true, "/mnt/back\\slash"},
      {"server:/export /mnt/nfs nfs rw 0 0", false, ""},
      // Unusable mount points: the command file would land in the root or
      // the working directory, or its name would be cut at the NUL.
      {"/dev/w \\000 ext4 rw 0 0", false, ""},
      {"/dev/w /mnt/a\\000b ext4 rw 0 0", false, ""},
      {"/dev/w relative ext4 rw 0 0", false, ""},
      {"/dev/w \\057 ext4 rw 0 0", true, "/"},
  };
  for (const Case &c : cases) {
    std::string mount;
    EXPECT_EQ(unit_candidate(c.line, mount), c.candidate) << c.line;
    // The mount point is checked only for accepted lines, because a refused line need not set it.
    if (c.candidate) {
      EXPECT_EQ(mount, c.mount) << c.line;
    }
  }
}

TEST(MountTable, RawNulInTheMountPointIsSkipped) {
  std::string mount = "untouched";
  // Built with explicit lengths so the raw NUL stays inside the string. On refusal the mount
  // argument keeps its old value.
  EXPECT_FALSE(unit_candidate(std::string("/dev/w /mnt/a\0b ext4 rw 0 0", 27), mount));
  EXPECT_FALSE(unit_candidate(std::string("/dev/w \0 ext4 rw 0 0", 21), mount));
  EXPECT_EQ(mount, "untouched");
}

TEST(MountTable, VeryLongLineIsHandled) {
  std::string mount;
  // The 20000-character mount point must come back whole, 20001 characters with its slash, so
  // nothing cuts it to a fixed line length.
  const std::string line = "/dev/sda1 /" + std::string(20000, 'x') + " ext4 rw 0 0";
  EXPECT_TRUE(unit_candidate(line, mount));
  EXPECT_EQ(mount.size(), 20001u);
}

}  // namespace
}  // namespace kx7
