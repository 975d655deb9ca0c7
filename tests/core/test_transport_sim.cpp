// The device link against the simulator, over both transports.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include "link/field-map.h"
#include "home.h"
#include "link/kx7.h"
#include "record.h"
#include "sim_process.h"
#include "text.h"

namespace kx7 {
namespace {

using test::SimProcess;
using test::TempHome;

class Transport : public ::testing::TestWithParam<int> {
 protected:
  Transport() : home_(sim_) {
    test::init_record(info_, sim_, GetParam());
    sim_.ctl("log clear");
  }
  bool is_file() const { return GetParam() == TRANSPORT_FILE; }
  std::string cmd_file() const { return sim_.volume() + "/kx7cmd"; }
  static bool exists(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
  }

  SimProcess sim_;
  TempHome home_;
  _kx7info info_;
};

TEST_P(Transport, ReadsConfigurationAndRemovesTheCommandFile) {
  ASSERT_EQ(read_buffers(&info_, BUFF_CONFIG), 0);
  EXPECT_EQ(info_.config_buff[0], 0x5A);
  EXPECT_EQ(info_.config_buff[1], 0xA5);
  EXPECT_EQ(info_.reply_header[hdr::STATUS], 0);
  const auto got = sim_.received();
  ASSERT_EQ(got.size(), 1u);  // the direct-I/O rewrite is not a second command
  EXPECT_EQ(got[0].cmd, CMD_READ_BUFFER);
  EXPECT_EQ(got[0].transport, is_file() ? "file" : "serial");
  if (is_file()) {
    EXPECT_FALSE(exists(cmd_file()));
  } else {
    EXPECT_EQ(got[0].send_size, 256);
    EXPECT_EQ(got[0].recv_size, 768);
  }
}

TEST_P(Transport, NoAnswerIsRetriedTwentyTimesAndNeverBecomesData) {
  sim_.ctl("fault noanswer 100");
  std::memset(info_.config_buff, 0x77, DATA_SIZE);
  std::memset(info_.reply_header, 0x66, HEADER_SIZE);
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), KX7_BUSY);
  EXPECT_EQ(info_.reply_header[hdr::STATUS], 0x66);  // the record keeps what it had
  EXPECT_EQ(info_.config_buff[0], 0x77);
  EXPECT_EQ(sim_.received().size(), 20u);
  // A command that changes the unit may still be carried out: it counts as sent.
  const int stop = rebuild_compare(&info_, RBLD_STOP);
  EXPECT_EQ(stop, KX7_BUSY);
  EXPECT_TRUE(command_sent(stop));
  if (is_file()) {
    EXPECT_TRUE(exists(cmd_file()));  // left for the next attempt to overwrite
  }
  // One log line for the whole spell of silence, naming the unit's path.
  const std::string log = home_.app_log();
  const std::string line =
      "send_command_kx7: no answer from " + std::string(info_.path) + " after 20 tries (command 4, sub-command 0)";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find("no answer from"), log.rfind("no answer from")) << log;
}

TEST_P(Transport, AnswerAfterSomeRetriesSucceeds) {
  sim_.ctl("fault noanswer 3");
  unsigned char buf[CMD_BUFF_ALLOC];
  init_kx7_buffer(buf);
  buf[hdr::CMD] = CMD_READ_BUFFER;
  buf[hdr::SUB] = BUFF_ARRAY;
  set_kx7buff_chksum(buf);
  EXPECT_EQ(send_command_kx7(&info_, buf), 0);
  EXPECT_EQ(sim_.received().size(), 4u);
}

TEST_P(Transport, RefusedAndWrongEchoFailAndKeepTheBuffer) {
  ASSERT_EQ(read_buffers(&info_, BUFF_CONFIG), 0);
  const unsigned char before = info_.config_buff[cfg::COPY_PERCENT];
  for (const char *fault : {"fault refuse 3 1", "fault echo 1"}) {
    sim_.ctl(fault);
    EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), -1) << fault;
    EXPECT_EQ(info_.config_buff[cfg::COPY_PERCENT], before) << fault;
    EXPECT_EQ(rebuild_compare(&info_, RBLD_START), 0) << "fault lasts one exchange: " << fault;
  }
}

TEST_P(Transport, WriteSendsBackExactlyTheBytesRead) {
  ASSERT_EQ(read_buffers(&info_, BUFF_CONFIG), 0);
  unsigned char read_copy[DATA_SIZE];
  std::memcpy(read_copy, info_.config_buff, DATA_SIZE);
  sim_.ctl("log clear");
  ASSERT_EQ(write_buffers(&info_, BUFF_CONFIG), 0);
  const auto bytes = sim_.received_bytes(1);
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(bytes[hdr::CMD], CMD_WRITE_BUFFER);
  EXPECT_EQ(0, std::memcmp(bytes.data() + DATA_OFFSET, read_copy, DATA_SIZE));
}

TEST_P(Transport, SubCommandsGoOutAsOneByte) {
  rebuild_compare(&info_, RBLD_STOP);  // the unit may refuse with no copy running
  rebuild_compare(&info_, RBLD_PAUSE);
  const auto got = sim_.received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].sub, 255);
  EXPECT_EQ(got[1].sub, 254);
}

TEST_P(Transport, LogBlockSevenFillsTheLastBlockAndEightIsRefused) {
  sim_.ctl("log-blocks event 8");
  info_.reply_header[reply::LOG_BLOCK] = 7;
  std::memset(info_.log_buff[7], 0x55, DATA_SIZE);
  ASSERT_EQ(read_buffers(&info_, BUFF_LOG_EVENT), 0);
  EXPECT_NE(0, std::memcmp(info_.log_buff[7], std::string(DATA_SIZE, '\x55').data(), DATA_SIZE));
  auto got = sim_.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(sim_.received_bytes(1)[hdr::PARAM0], 7);

  info_.reply_header[reply::LOG_BLOCK] = 8;
  EXPECT_EQ(read_buffers(&info_, BUFF_LOG_EVENT), -1);
  EXPECT_EQ(sim_.received().size(), 1u);  // nothing sent
}

INSTANTIATE_TEST_SUITE_P(BothTransports, Transport, ::testing::Values(TRANSPORT_FILE, TRANSPORT_SERIAL),
                         [](const auto &p) { return p.param == TRANSPORT_FILE ? "File" : "Serial"; });

class SerialOnly : public ::testing::Test {
 protected:
  SerialOnly() : home_(sim_) {
    test::init_record(info_, sim_, TRANSPORT_SERIAL);
    sim_.ctl("log clear");
  }
  SimProcess sim_;
  TempHome home_;
  _kx7info info_;
};

TEST_F(SerialOnly, ShortReplyIsACountError) {
  sim_.ctl("fault short 767 1");
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), -1);
  EXPECT_NE(home_.app_log().find("send_command_kx7_serial_port: read count error: read_total = 767; "
                                 "recieve_size = 768"),
            std::string::npos)
      << home_.app_log();
}

TEST_F(SerialOnly, LongReplyNeverWritesPastTheBuffer) {
  sim_.ctl("fault long 1040 1");
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), 0);
  EXPECT_EQ(info_.config_buff[0], 0x5A);
  // The surplus is dropped before the next exchange reads its own reply.
  EXPECT_EQ(read_buffers(&info_, BUFF_ARRAY), 0);
}

TEST_F(SerialOnly, CommandsWithoutAFrameAreRefusedUnsent) {
  EXPECT_EQ(select_active_channel(&info_, 2), -1);
  EXPECT_TRUE(sim_.received().empty());
  EXPECT_NE(home_.app_log().find("send_command_kx7_serial_port"), std::string::npos);
}

TEST(FileTransport, SelectChannelAndFirmwareCommandBytes) {
  SimProcess sim;
  TempHome home(sim);
  static _kx7info info;
  test::init_record(info, sim, TRANSPORT_FILE);
  sim.ctl("log clear");

  ASSERT_EQ(select_active_channel(&info, 2), 0);
  static FlashData image;
  std::memset(image.image, 0xFF, sizeof image.image);
  image.image[95] = 0x42;
  image.base = 0x1000000;
  ASSERT_EQ(set_pointers(&info, 8), 0);
  ASSERT_EQ(reset_pointers(&info, 1, &image), 0);
  ASSERT_EQ(flash_support(&info, 2, &image, 512), 0);

  const auto select = sim.received_bytes(1);
  EXPECT_EQ(select[hdr::CMD], CMD_SELECT_CHANNEL);
  EXPECT_EQ(select[hdr::SUB], 1);
  const auto reset = sim.received_bytes(3);
  EXPECT_EQ(reset[hdr::CMD], CMD_RESET_POINTERS);
  EXPECT_EQ(reset[hdr::PARAM0], 0x11);
  EXPECT_EQ(reset[hdr::PARAM1], 0x22);
  EXPECT_EQ(reset[hdr::PARAM2], 0x42);
  const auto flash = sim.received_bytes(4);
  EXPECT_EQ(flash[hdr::PARAM0], 0x22);
  EXPECT_EQ(flash[hdr::PARAM1], 0x11);
  EXPECT_EQ(flash[hdr::PARAM2], 0x00);  // 0xFFFF00: 256 x 0xFF00 + 256 x 0xFF
  EXPECT_EQ(flash[hdr::PARAM3], 0xFF);
  const unsigned char addr[] = {0x00, 0x02, 0x00, 0x01};  // 0x1000200
  EXPECT_EQ(0, std::memcmp(flash.data() + hdr::FLASH_ADDR, addr, 4));
  EXPECT_EQ(flash[DATA_OFFSET], 0xFF);
}

// A reply that arrives after its exchange gave up is still on the line when
// the next exchange starts: it must be thrown away, not taken for the next
// exchange's answer (here, the configuration as it was before a change).
TEST_F(SerialOnly, LateReplyToAnEarlierExchangeIsThrownAway) {
  // Longer than the 5-second wait for a reply, so the answer comes during the
  // next exchange; not by more than a second, or kx7sim drops the next frame
  // that waits behind it.
  sim_.ctl("fault slow 5600");
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), -1);
  sim_.ctl("fault clear");
  sim_.ctl("field copy_percent 50");
  ASSERT_EQ(read_buffers(&info_, BUFF_CONFIG), 0) << home_.app_log();
  EXPECT_EQ(info_.config_buff[cfg::COPY_PERCENT], 50);
  const auto got = sim_.received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(info_.reply_header[hdr::SEQ_LO] | info_.reply_header[hdr::SEQ_HI] << 8, got[1].seq);
  EXPECT_NE(home_.app_log().find("send_command_kx7_serial_port: dropped 768 bytes that did not answer command 4 "
                                 "sub-command 0"),
            std::string::npos)
      << home_.app_log();
}

// A serial line whose other end went away (an unplugged adapter) ends the
// exchange at once with one log line, instead of polling it for seconds.
TEST(SerialLine, HangUpFailsTheExchangeAtOnce) {
  TempHome home;
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char port[PATH_MAX];
  ASSERT_EQ(ttyname_r(slave, port, sizeof port), 0);
  static _kx7info info;
  test::init_record(info, TRANSPORT_SERIAL, port);
  // The slave stays open here until the end: with no slave open the master
  // reports a hang-up at once, and the far end would go away before the
  // exchange had even opened the port.
  std::thread far_end([master] {
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 10000);  // the frame has been sent
    close(master);
  });
  EXPECT_EQ(read_buffers(&info, BUFF_CONFIG), -1);
  far_end.join();
  close(slave);
  const std::string log = home.app_log();
  EXPECT_EQ(test::count_of(log, "send_command_kx7_serial_port: " + std::string(info.path) + " hung up or failed"), 1)
      << log;
  EXPECT_EQ(test::count_of(log, "read count error"), 0) << log;
}

// A "port" that is no terminal at all: the byte count cannot be asked for,
// which fails the exchange at once with one log line.
TEST(SerialLine, FailingByteCountFailsTheExchangeAtOnce) {
  TempHome home;
  static _kx7info info;
  test::init_record(info, TRANSPORT_SERIAL, "/dev/null");
  EXPECT_EQ(read_buffers(&info, BUFF_CONFIG), -1);
  EXPECT_EQ(test::count_of(home.app_log(), "ioctl for bytes in input buffer: "), 1) << home.app_log();
}

}  // namespace
}  // namespace kx7
