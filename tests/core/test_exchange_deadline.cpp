// The run's time limit on exchanges with the unit: past it none begins,
// the retries of an unanswered one and the wait for another program's
// exchange end at it, and an exchange under way is finished.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "app/paths.h"
#include "base/clock.h"
#include "home.h"
#include "internal/kx7-internal.h"
#include "link/exchange-deadline.h"
#include "link/kx7.h"
#include "record.h"
#include "sim_process.h"

namespace kx7 {
namespace {

class ExchangeDeadline : public ::testing::Test {
 protected:
  ExchangeDeadline() : home_(sim_) {
    test::init_record(info_, sim_, TRANSPORT_FILE);
    sim_.ctl("log clear");
  }
  ~ExchangeDeadline() override { clear_exchange_deadline(); }
  uint64_t received() { return std::stoull(sim_.ctl("log count")); }

  test::SimProcess sim_;
  test::TempHome home_;
  _kx7info info_;
};

TEST_F(ExchangeDeadline, NoneSetChangesNothing) {
  EXPECT_EQ(exchange_ms_left(), -1);
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), 0);
  EXPECT_EQ(exchange_deadline_cut(), deadline_cut::none);
}

TEST_F(ExchangeDeadline, PastItNoExchangeBegins) {
  set_exchange_deadline(0);
  EXPECT_TRUE(exchange_deadline_passed());
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), -1);
  EXPECT_EQ(received(), 0u);
  EXPECT_EQ(exchange_deadline_cut(), deadline_cut::before_exchange);
  EXPECT_NE(home_.app_log().find("the time limit of this run has passed; no further exchange"), std::string::npos)
      << home_.app_log();
}

TEST_F(ExchangeDeadline, TheRetriesOfAnUnansweredExchangeEndAtIt) {
  sim_.ctl("fault noanswer 0");  // every try, until cleared
  set_exchange_deadline(350);
  const int64_t start = monotonic_ms();
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), KX7_BUSY);  // sent, never answered: no data
  const int64_t took = monotonic_ms() - start;
  const uint64_t tries = received();
  EXPECT_GE(tries, 1u);
  EXPECT_LT(tries, static_cast<uint64_t>(SEND_ATTEMPTS));
  EXPECT_GE(took, 300);
  EXPECT_EQ(exchange_deadline_cut(), deadline_cut::retries);
  // And the next exchange does not begin.
  sim_.ctl("fault clear");
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), -1);
  EXPECT_EQ(received(), tries);
  EXPECT_EQ(exchange_deadline_cut(), deadline_cut::retries) << "the first cut is the one told";
}

TEST_F(ExchangeDeadline, TheWaitForAnotherProgramsExchangeEndsAtIt) {
  const int held = open(exchange_lock_path(info_.path).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  set_exchange_deadline(300);  // the lock's own bound is 30 s
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), -1);
  EXPECT_TRUE(exchange_deadline_passed());
  EXPECT_EQ(received(), 0u);
  EXPECT_EQ(exchange_deadline_cut(), deadline_cut::lock_wait);
  close(held);
}

// A slow answer is waited for: the exchange under way is never cut in two,
// and its command file is gone afterwards as after any finished exchange.
TEST_F(ExchangeDeadline, AnExchangeUnderWayIsFinished) {
  sim_.ctl("fault slow 400");
  set_exchange_deadline(100);
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), 0);
  EXPECT_TRUE(exchange_deadline_passed());
  EXPECT_EQ(exchange_deadline_cut(), deadline_cut::none);
  EXPECT_NE(access(command_file_path(info_.path).c_str(), F_OK), 0);
  EXPECT_EQ(read_buffers(&info_, BUFF_ARRAY), -1);
  EXPECT_EQ(received(), 1u);
}

}  // namespace
}  // namespace kx7
