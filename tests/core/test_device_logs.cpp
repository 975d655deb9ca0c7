// Device logs read from the simulator into hex-dump files: the requests in
// order with their last-block flags, the file layout, and the results for
// empty, unreadable and unreachable logs.
#include "logs/device-logs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/field-map.h"
#include "home.h"
#include "app/app-log.h"
#include "record.h"
#include "sim_process.h"
#include "text.h"

namespace kx7 {
namespace {

using test::SimOptions;
using test::SimProcess;
using test::TempHome;

struct log_case {
  log_id id;
  const char *sim_name;
  int sub;
  bool last_flag;
};

const log_case LOGS[] = {
    {LOG_COPY_COMPARE, "cp_cmp", 4, true}, {LOG_EVENT, "event", 3, true},     {LOG_WRITE, "write", 5, true},
    {LOG_HOST_ERROR, "host_err", 8, false}, {LOG_CHANNEL_ERROR, "ch_err", 7, false},
};

class DeviceLogs : public testing::Test {
 protected:
  DeviceLogs() : sim_(serial_only()), home_(sim_) { test::init_record(info_, sim_, TRANSPORT_SERIAL); }
  static SimOptions serial_only() {
    SimOptions o;
    o.fuse = false;
    return o;
  }
  // The rows the file must show for one block, from the simulator's dump.
  std::string expected_rows(const char *name, int block) {
    std::istringstream dump(sim_.ctl(std::string("log-blocks ") + name + " get " + std::to_string(block)));
    std::string rows, line;
    while (std::getline(dump, line)) {
      std::istringstream bytes(line);
      std::string hex;
      rows += '\t';
      while (bytes >> hex) {
        for (char &c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        rows += hex + "   ";
      }
      rows += '\n';
    }
    return rows;
  }
  // (block, flag) of every log read the simulator received, in order.
  std::vector<std::pair<int, int>> log_requests(int sub) {
    std::vector<std::pair<int, int>> out;
    for (const auto &r : sim_.received()) {
      if (r.cmd != CMD_READ_BUFFER || r.sub != sub) continue;
      const auto bytes = sim_.received_bytes(r.index);
      out.emplace_back(bytes[24], bytes[26]);
    }
    return out;
  }
  std::string file(log_id id) { return test::read_text_file(log_file_path(id)); }

  SimProcess sim_;
  TempHome home_;
  _kx7info info_;
};

TEST_F(DeviceLogs, EachLogDumpedBlockByBlockWithTheLastFlagWhereItBelongs) {
  for (const log_case &c : LOGS) {
    for (int blocks : {1, 8}) {
      SCOPED_TRACE(std::string(c.sim_name) + " " + std::to_string(blocks));
      sim_.ctl(std::string("log-blocks ") + c.sim_name + " " + std::to_string(blocks) + " 5");
      sim_.ctl("log clear");
      ASSERT_EQ(get_kx7_log(&info_, c.id), 0);

      const std::string text = file(c.id);
      const std::string title = std::string("Contents of ") + log_names[c.id] + " at ";
      ASSERT_EQ(text.compare(0, title.size(), title), 0) << text.substr(0, 80);
      const size_t header_at = text.find("\n\n") + 2;  // ctime's line end, then the empty line
      EXPECT_EQ(header_at, title.size() + 24 + 2);
      std::string expected = "\t ";
      for (const char *col : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"})
        expected += std::string(col) + "   ";
      expected += "\n\t";
      for (int i = 0; i < 16; ++i) expected += "--   ";
      expected += "\n";
      for (int b = 0; b < blocks; ++b) expected += expected_rows(c.sim_name, b);
      EXPECT_EQ(text.substr(header_at), expected);

      std::vector<std::pair<int, int>> want = {{0, 0}};  // the probe
      for (int b = 0; b < blocks; ++b) want.emplace_back(b, c.last_flag && b == blocks - 1 ? 1 : 0);
      EXPECT_EQ(log_requests(c.sub), want);
    }
  }
}

TEST_F(DeviceLogs, CountsSharedByWriteAndHostErrorLogs) {
  sim_.ctl("field write_log_count 7");
  ASSERT_EQ(read_buffers(&info_, BUFF_ARRAY), 0);
  EXPECT_EQ(get_array_log_count(&info_, LOG_WRITE), 7);
  EXPECT_EQ(get_array_log_count(&info_, LOG_HOST_ERROR), 7);
  EXPECT_EQ(get_array_log_count(&info_, LOG_APPLICATION), -1);
  EXPECT_EQ(get_kx7_read_buff_sub_comm(LOG_APPLICATION), -1);
  EXPECT_EQ(get_kx7_read_buff_sub_comm(static_cast<log_id>(6)), -1);
}

TEST_F(DeviceLogs, InvalidHeaderIsReportedInTheFile) {
  sim_.ctl("log-blocks event 1 5");
  sim_.ctl("log-blocks event set 0 1 09");
  ASSERT_EQ(get_kx7_log(&info_, LOG_EVENT), 0);
  const std::string text = file(LOG_EVENT);
  EXPECT_NE(text.find("\n\nUnable to read log buffer: log_buff[0] = 1, log_buff[1] = 9\n\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("--   "), std::string::npos);
}

TEST_F(DeviceLogs, EmptyLogLeavesAnEmptyFile) {
  std::ofstream(log_file_path(LOG_EVENT)) << "old contents\n";
  sim_.ctl("log-blocks event 0");
  EXPECT_EQ(get_kx7_log(&info_, LOG_EVENT), LOG_EMPTY);
  EXPECT_EQ(file(LOG_EVENT), "");
}

TEST_F(DeviceLogs, UnreachableUnitLeavesTheOldFile) {
  std::ofstream(log_file_path(LOG_EVENT)) << "old contents\n";
  sim_.ctl("fault noanswer 40");
  EXPECT_EQ(get_kx7_log(&info_, LOG_EVENT), -1);
  EXPECT_EQ(file(LOG_EVENT), "old contents\n");
  sim_.ctl("fault clear");
  // Answered status read, refused probe: still the earlier dump.
  sim_.ctl("fault refuse 5 1 only 4 3");
  EXPECT_EQ(get_kx7_log(&info_, LOG_EVENT), -1);
  EXPECT_EQ(file(LOG_EVENT), "old contents\n");
}

TEST_F(DeviceLogs, BlockThatCouldNotBeReadIsNamedNotFilledWithStaleBytes) {
  // A longer log read first leaves its bytes in the record's log area.
  sim_.ctl("log-blocks cp_cmp 3 5");
  ASSERT_EQ(get_kx7_log(&info_, LOG_COPY_COMPARE), 0);
  sim_.ctl("log-blocks event 3 5");
  sim_.ctl("fault refuse 5 1 only 4 3 1");  // block 1 of the event log
  int unread = 0;
  ASSERT_EQ(get_kx7_log(&info_, LOG_EVENT, &unread), 0);
  EXPECT_EQ(unread, 1);
  const std::string text = file(LOG_EVENT);
  EXPECT_NE(text.find(expected_rows("event", 0) + "Unable to read log block 1\n" + expected_rows("event", 2)),
            std::string::npos)
      << text;
}

TEST_F(DeviceLogs, UnwritableFileIsReportedBeforeAnyLogRead) {
  std::filesystem::create_directory(log_file_path(LOG_EVENT));
  sim_.ctl("log clear");
  EXPECT_EQ(get_kx7_log(&info_, LOG_EVENT), LOG_FILE_UNWRITABLE);
  EXPECT_TRUE(log_requests(3).empty());
}

// A hard link planted at a log file's name (to a file the programs, run as
// root, must never write) is neither written through nor replaced, by a
// dump or a clear; a symbolic link neither.
TEST_F(DeviceLogs, LinksPlantedAtTheFileNameAreLeftAlone) {
  namespace fs = std::filesystem;
  const fs::path victim = fs::path(home_.path()) / "victim";
  sim_.ctl("log-blocks event 2 5");
  for (bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    std::ofstream(victim) << "precious\n";
    fs::remove(log_file_path(LOG_EVENT));
    if (hard)
      fs::create_hard_link(victim, log_file_path(LOG_EVENT));
    else
      fs::create_symlink(victim, log_file_path(LOG_EVENT));
    EXPECT_EQ(get_kx7_log(&info_, LOG_EVENT), LOG_FILE_UNWRITABLE);
    EXPECT_EQ(clear_log(LOG_EVENT), -1);
    EXPECT_EQ(test::read_text_file(victim.string()), "precious\n");
    EXPECT_TRUE(fs::equivalent(victim, log_file_path(LOG_EVENT)));
  }
}

TEST_F(DeviceLogs, ClearingTheApplicationLogKeepsLaterEntries) {
  write_kx7_app_log("Test", "before");
  ASSERT_EQ(clear_log(LOG_APPLICATION), 0);
  write_kx7_app_log("Test", "after");
  const std::string text = file(LOG_APPLICATION);
  EXPECT_EQ(text.rfind("Log Cleared at ", 0), 0u) << text;
  EXPECT_EQ(text.find("before"), std::string::npos);
  // ctime's line end and an empty line, then the next entry.
  const size_t entry = text.find("\n\n") + 2;
  EXPECT_NE(text.find(": Test: after\n\n", entry), std::string::npos) << text;
  EXPECT_EQ(clear_log(static_cast<log_id>(9)), -1);
}

}  // namespace
}  // namespace kx7
