// Where the search looks: a named unit and nowhere else, the unit that
// answered last (confirmed by its serial number), and only then every
// volume, asked together, the first in mount-table order winning. A silent
// volume holds a command file planted by the test, so that any write into
// it shows.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "home.h"
#include "link/kx7.h"
#include "link/unit-name.h"
#include "sim_process.h"
#include "text.h"
#include "link/field-map.h"

namespace kx7 {
namespace {

using test::SimProcess;
using test::TempHome;

constexpr const char *PLANTED = "not written to";
constexpr int SILENT_VOLUMES = 12;

class UnitSearch : public ::testing::Test {
 protected:
  UnitSearch() : home_(sim_) {
    for (int i = 0; i < SILENT_VOLUMES; ++i) silent_.push_back(volume("silent" + std::to_string(i)));
    mount(silent_, sim_.volume());
    plant();
    sim_.ctl("log clear");
  }
  ~UnitSearch() override {
    set_unit_option(nullptr);
    unsetenv(UNIT_ENV);
  }

  std::string volume(const std::string &name) {
    const std::string dir = home_.path() + "/" + name;
    mkdir(dir.c_str(), 0755);
    return dir;
  }
  // The silent volumes, then the unit's volume unless unit is empty.
  void mount(const std::vector<std::string> &volumes, const std::string &unit) {
    const std::string table = home_.path() + "/mounts.search";
    std::ofstream out(table);
    int n = 0;
    for (const std::string &v : volumes) out << "/dev/sd" << static_cast<char>('a' + n++) << "1 " << v << " ext4 rw 0 0\n";
    if (!unit.empty()) out << "/dev/kx7sim " << unit << " fuse rw 0 0\n";
    home_.set_mounts(table);
  }
  void plant() {
    for (const std::string &v : silent_) std::ofstream(v + "/kx7cmd") << PLANTED;
  }
  // The silent volumes whose planted command file was written through.
  std::vector<std::string> written() const {
    std::vector<std::string> out;
    for (const std::string &v : silent_)
      if (test::read_text_file(v + "/kx7cmd") != PLANTED) out.push_back(v);
    return out;
  }
  int find() {
    std::memset(&info_, 0xEE, sizeof info_);
    return kx7_find_adapter(&info_);
  }
  size_t exchanges() { return sim_.received().size(); }
  std::string last_unit_file() const { return home_.data_dir() + "/" + LAST_UNIT_FILE; }
  std::string unit_serial() const { return config_serial(info_.config_buff); }

  SimProcess sim_;
  TempHome home_;
  std::vector<std::string> silent_;
  _kx7info info_;
};

// However it is named, the named unit alone is asked: one exchange, and
// none of the twelve volumes before it in the table is written to.
TEST_F(UnitSearch, ANamedUnitIsTheOnlyOneTried) {
  struct named_by {
    const char *how;
    std::string path;
    int transport;
  };
  const named_by cases[] = {{"--unit", sim_.volume(), TRANSPORT_FILE},
                            {"KX7_UNIT", sim_.volume() + "/", TRANSPORT_FILE},
                            {"file", sim_.volume(), TRANSPORT_FILE},
                            {"--unit", sim_.serial_device(), TRANSPORT_SERIAL}};
  for (const named_by &c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + c.path);
    const std::string how = c.how;
    if (how == "--unit") set_unit_option(c.path.c_str());
    if (how == "KX7_UNIT") setenv(UNIT_ENV, c.path.c_str(), 1);
    if (how == "file") std::ofstream(home_.data_dir() + "/" + UNIT_NAME_FILE) << "# the KX7 unit\n  " << c.path << "  \n";
    std::remove(last_unit_file().c_str());
    sim_.ctl("log clear");
    ASSERT_EQ(find(), 0) << unit_search_failure();
    EXPECT_EQ(info_.transport, c.transport);
    EXPECT_EQ(info_.config_buff[cfg::SIGNATURE], cfg::SIG0);
    EXPECT_EQ(exchanges(), 1u);
    EXPECT_TRUE(written().empty());
    EXPECT_TRUE(unit_search_failure().empty());
    set_unit_option(nullptr);
    unsetenv(UNIT_ENV);
    std::remove((home_.data_dir() + "/" + UNIT_NAME_FILE).c_str());
  }
  EXPECT_STREQ(info_.path, sim_.serial_device().c_str());
}

// --unit outranks KX7_UNIT, which outranks the file; the failure says
// which path was tried and where its name came from.
TEST_F(UnitSearch, TheNameComesFromTheOptionThenTheVariableThenTheFile) {
  const std::string missing = home_.path() + "/no-such-volume";
  std::ofstream(home_.data_dir() + "/" + UNIT_NAME_FILE) << missing << "\n";
  EXPECT_EQ(find(), -1);
  EXPECT_EQ(unit_search_failure(), "The KX7 unit " + missing + " (named by " + home_.data_dir() + "/" +
                                        UNIT_NAME_FILE + ") cannot be used: No such file or directory.");
  setenv(UNIT_ENV, sim_.volume().c_str(), 1);
  ASSERT_EQ(find(), 0);
  EXPECT_STREQ(info_.path, sim_.volume().c_str());
  set_unit_option(missing.c_str());
  EXPECT_EQ(find(), -1);
  EXPECT_EQ(unit_search_failure(),
            "The KX7 unit " + missing + " (named by --unit) cannot be used: No such file or directory.");
  EXPECT_TRUE(written().empty());
}

// A named unit that is not there is an error that says why, and nothing
// else is tried: the real unit further down the table gets no exchange.
TEST_F(UnitSearch, ANamedUnitThatIsNotThereIsAnError) {
  const std::string unmounted = volume("unmounted");
  const std::string plain_file = home_.path() + "/plain-file";
  std::ofstream(plain_file) << "x";
  struct named {
    std::string path;
    std::string why;
  };
  const named cases[] = {
      {silent_.back(), "does not answer"},
      {unmounted, "is not a mounted volume (the mount table lists no /dev device there)"},
      {plain_file, "is neither a mount point nor a serial port"},
      {"relative/path", "is not an absolute path"},
  };
  for (const named &c : cases) {
    SCOPED_TRACE(c.path);
    setenv(UNIT_ENV, c.path.c_str(), 1);
    EXPECT_EQ(find(), -1);
    EXPECT_EQ(unit_search_failure(), "The KX7 unit " + c.path + " (named by KX7_UNIT) " + c.why + ".");
    EXPECT_EQ(exchanges(), 0u);
  }
  // Only the named silent volume was written to, and its own file kept.
  EXPECT_EQ(written(), std::vector<std::string>{silent_.back()});
  struct stat st{};
  EXPECT_NE(stat((unmounted + "/kx7cmd").c_str(), &st), 0);
}

// The first start asks every volume; the second asks the unit where it
// answered, and nothing else.
TEST_F(UnitSearch, TheUnitThatAnsweredLastIsTriedFirst) {
  ASSERT_EQ(find(), 0);
  EXPECT_STREQ(info_.path, sim_.volume().c_str());
  EXPECT_EQ(written().size(), silent_.size());
  const std::string serial = unit_serial();
  EXPECT_EQ(test::read_text_file(last_unit_file()),
            "path=" + sim_.volume() + "\ntransport=file\nserial=" + serial + "\n");

  plant();
  sim_.ctl("log clear");
  ASSERT_EQ(find(), 0);
  EXPECT_STREQ(info_.path, sim_.volume().c_str());
  EXPECT_EQ(exchanges(), 1u);
  EXPECT_TRUE(written().empty());
}

// Where the remembered place no longer leads to the unit, the search asks
// everywhere and remembers where the unit is now. A volume no longer in the
// mount table is not written to at all; one that is there but another
// unit's, or silent, is asked once.
TEST_F(UnitSearch, AMovedUnitIsSearchedForAndRememberedAnew) {
  ASSERT_EQ(find(), 0);
  const std::string serial = unit_serial();
  const std::string old_place = volume("old-place");
  std::ofstream(old_place + "/kx7cmd") << PLANTED;
  struct remembered {
    const char *what;
    std::string path;
    std::string serial;
  };
  const remembered cases[] = {
      {"unmounted since", old_place, serial},
      {"another disk there now", silent_.front(), serial},
      {"another unit there now", sim_.volume(), "0000000000000000"},
  };
  for (const remembered &c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(last_unit_file()) << "path=" << c.path << "\ntransport=file\nserial=" << c.serial << "\n";
    plant();
    ASSERT_EQ(find(), 0);
    EXPECT_STREQ(info_.path, sim_.volume().c_str());
    EXPECT_EQ(written().size(), silent_.size());  // the whole search ran
    EXPECT_EQ(test::read_text_file(last_unit_file()),
              "path=" + sim_.volume() + "\ntransport=file\nserial=" + serial + "\n");
  }
  EXPECT_EQ(test::read_text_file(old_place + "/kx7cmd"), PLANTED);
}

TEST_F(UnitSearch, NoUnitAnywhere) {
  mount(silent_, "");
  home_.set_serial_dir(volume("no-ports"));
  std::ofstream(last_unit_file()) << "path=" << sim_.volume() << "\ntransport=file\nserial=0000000000000000\n";
  EXPECT_EQ(find(), -1);
  EXPECT_TRUE(unit_search_failure().empty());
  EXPECT_EQ(exchanges(), 0u);
  // Every silent volume keeps its own file; a clean one keeps none.
  EXPECT_EQ(written().size(), silent_.size());
  const std::string clean = volume("clean");
  mount({clean}, "");
  EXPECT_EQ(find(), -1);
  struct stat st{};
  EXPECT_NE(stat((clean + "/kx7cmd").c_str(), &st), 0);
}

// Asked together, the volumes still keep the table's order: a unit that
// answers late wins over one after it that answered at once.
TEST_F(UnitSearch, TheFirstUnitInTableOrderWinsHoweverLateItAnswers) {
  SimProcess second(test::SimOptions{true, false});
  second.ctl("log clear");
  sim_.ctl("fault noanswer 3");
  const std::string table = home_.path() + "/mounts.two";
  std::ofstream(table) << "/dev/sda1 " << silent_[0] << " ext4 rw 0 0\n/dev/kx7sim " << sim_.volume()
                       << " fuse rw 0 0\n/dev/kx7sim2 " << second.volume() << " fuse rw 0 0\n";
  home_.set_mounts(table);
  ASSERT_EQ(find(), 0);
  EXPECT_STREQ(info_.path, sim_.volume().c_str());
  size_t answered = 0;
  for (const auto &r : sim_.received()) answered += r.outcome == "done";
  EXPECT_EQ(answered, 1u);
  EXPECT_LE(second.received().size(), 1u);  // asked at most once, while the first was silent
}

// What a program shows first comes from the search's own read; a read
// follows once anything but a read has gone to the unit, or the record's
// copy was changed.
TEST_F(UnitSearch, TheSearchsConfigurationIsUsedUntilSomethingMayHaveChangedIt) {
  setenv(UNIT_ENV, sim_.volume().c_str(), 1);
  ASSERT_EQ(find(), 0);
  EXPECT_TRUE(config_from_search(&info_));
  EXPECT_EQ(read_config_once(&info_), 0);
  EXPECT_EQ(read_buffers(&info_, BUFF_ARRAY), 0);
  EXPECT_EQ(read_config_once(&info_), 0);
  EXPECT_EQ(exchanges(), 2u);  // the search's read and the array

  info_.config_buff[cfg::SIGNATURE + 2] ^= 1;
  EXPECT_FALSE(config_from_search(&info_));
  EXPECT_EQ(read_config_once(&info_), 0);
  EXPECT_EQ(exchanges(), 3u);

  ASSERT_EQ(find(), 0);
  ASSERT_EQ(write_buffers(&info_, BUFF_CONFIG), 0);
  EXPECT_FALSE(config_from_search(&info_));
  EXPECT_EQ(read_config_once(&info_), 0);
  EXPECT_EQ(exchanges(), 6u);

  _kx7info other;
  std::memcpy(&other, &info_, sizeof other);
  ASSERT_EQ(find(), 0);
  EXPECT_FALSE(config_from_search(&other));  // the copy belongs to the record searched with
}

}  // namespace
}  // namespace kx7
