// The command file's delivery rules, without the file system around it.
#include <gtest/gtest.h>

#include <cerrno>

#include "command-file.h"
#include "raw_exchange.h"

namespace kx7::test {
namespace {

// Fixture that joins one simulated peer to a command file. Every test here creates the file before
// it writes, and reads the peer's control log to see what was delivered.
class SimCommandFile : public ::testing::Test {
 protected:
  sim::Peer peer;
  sim::CommandFile file{peer};
  // Receives the hold-back that the last write reported. The slow-unit test expects 40 here after
  // "fault slow 40".
  unsigned delay = 0;

  // Writes n bytes of b, starting at the same file offset as the buffer offset. Writing (0, 512)
  // and then (512, 512) therefore covers the whole 1024-byte buffer. Returns the byte count or a
  // negative errno.
  long write(const RawBuffer &b, size_t offset = 0, size_t n = 1024) {
    return file.write(b.data() + offset, n, offset, delay);
  }
  // Always reads from offset zero, and fails the test unless all 1024 bytes come back.
  RawBuffer read() {
    RawBuffer r{};
    EXPECT_EQ(file.read(r.data(), r.size(), 0), 1024u);
    return r;
  }
  // The peer's count of delivered buffers, as text, so "0" means nothing arrived.
  std::string received() { return peer.control("log count").text; }
};

TEST_F(SimCommandFile, SecondWriteOfTheSameBytesIsTheSameDelivery) {
  file.create(0707);
  const RawBuffer cmd = make_command(4, 0);
  ASSERT_EQ(write(cmd), 1024);
  // An identical second write before any read is not delivered again: the count below stays at 1.
  ASSERT_EQ(write(cmd), 1024);
  const RawBuffer r = read();
  // Byte 20 holds the answer's status, which is zero on success as elsewhere in these tests.
  EXPECT_EQ(r[20], 0);
  EXPECT_EQ(r[256], 0x5A);
  EXPECT_EQ(received(), "1");
  EXPECT_EQ(file.mode(), 0707u);

  ASSERT_EQ(write(cmd), 1024);  // after a read: a new command
  EXPECT_EQ(received(), "2");
  file.unlink();
  EXPECT_FALSE(file.exists());
}

TEST_F(SimCommandFile, BufferWrittenInPiecesIsOneCommand) {
  file.create(0600);
  const RawBuffer cmd = make_command(8, 1);
  // The first half alone delivers nothing. Only the write that completes the 1024 bytes sends the
  // command.
  ASSERT_EQ(write(cmd, 0, 512), 512);
  EXPECT_EQ(received(), "0");
  ASSERT_EQ(write(cmd, 512, 512), 512);
  EXPECT_EQ(received(), "1");
  EXPECT_EQ(read()[20], 0);
}

TEST_F(SimCommandFile, BytesWithoutTheSignatureAreOnlyStored) {
  file.create(0600);
  // A zeroed buffer with only byte 20 set lacks the command signature, so it is stored and read
  // back unchanged.
  RawBuffer junk{};
  junk[20] = 0x77;
  ASSERT_EQ(write(junk), 1024);
  EXPECT_EQ(received(), "0");
  EXPECT_EQ(read()[20], 0x77);
}

TEST_F(SimCommandFile, UnpluggedUnitFailsTheWriteAndKeepsTheFile) {
  file.create(0600);
  peer.control("fault unplug");
  const RawBuffer cmd = make_command(4, 0);
  // On an unplugged unit every write, whole or partial, returns -EIO and leaves the file size at
  // zero.
  EXPECT_EQ(write(cmd), -EIO);
  EXPECT_EQ(file.size(), 0u);
  EXPECT_EQ(write(cmd, 0, 10), -EIO) << "a piece too";
  peer.control("fault plug");
  peer.control("fault slow 40");
  EXPECT_EQ(write(cmd), 1024);
  EXPECT_EQ(delay, 40u) << "the volume holds the write back this long";
}

TEST_F(SimCommandFile, UnansweredCommandStaysAsWritten) {
  file.create(0600);
  peer.control("fault noanswer");
  const RawBuffer cmd = make_command(4, 2);
  ASSERT_EQ(write(cmd), 1024);
  // With no answer, the read returns exactly the bytes written. An identical write after that read
  // is treated as a retry and is answered.
  EXPECT_EQ(read(), cmd);
  ASSERT_EQ(write(cmd), 1024);
  EXPECT_EQ(read()[20], 0) << "the retry is heard";
}

}  // namespace
}  // namespace kx7::test
