/*
 * Builds the factory configuration and array blocks from fixed values. It also restores setting
 * groups by copying each group's listed fields from a fresh factory configuration into the
 * caller's block, leaving every other byte untouched. Each Field gives an offset and a width, so a
 * two-byte setting such as the buzzer off time is copied whole.
 */
#include "unit-defaults.h"

#include <cstring>

#include "bytes.h"
#include "unit-buffers.h"

namespace kx7::sim {

namespace {

constexpr uint64_t DRIVE_SECTORS = 976773168;  // 500 GB

struct Field {
  size_t at;
  size_t width;
};

// The settings each restore group owns.
constexpr Field STARTUP_FIELDS[] = {
    {cfg::BAUD, 1}, {cfg::COPY_TYPE, 1}, {cfg::LAZY_DELAY, 1}, {cfg::HW_LOGS, 1}};
constexpr Field BUZZER_FIELDS[] = {{cfg::BUZZER_MODE, 1},       {cfg::BUZZER_OFF_MS, 2},
                                   {cfg::BEEP_ON, 1},           {cfg::BEEP_OFF, 1},
                                   {cfg::BEEP_DRIVE_FAILED, 1}, {cfg::BEEP_SINGLE_MODE, 1}};
constexpr Field RAID_UNIT_FIELDS[] = {
    {cfg::COPY_PERCENT, 1}, {cfg::REJECT_COUNT, 1}, {cfg::RELEASE_TIME, 1}};

// N is deduced from the table's size, so one function serves every group table.
template <size_t N>
void copy_fields(Block &to, const Block &from, const Field (&fields)[N]) {
  for (const Field &f : fields) std::memcpy(&to[f.at], &from[f.at], f.width);
}

// The low byte is stored first, then the high byte, as the level pair layout requires.
void put_level(Block &b, size_t at, uint8_t low, uint8_t high) {
  b[at] = low;
  b[at + 1] = high;
}

// Marks the channel present and not failed, stores the model and serial number as swapped text,
// and gives the drive the same fixed sector count as the other channel.
void put_drive(Block &a, int channel, const char *model, const char *serial) {
  const size_t b = channel_block(channel);
  a[b + chan::PRESENT] = 1;
  a[b + chan::STATE] = 0;
  put_swapped_text(a, b + chan::MODEL, chan::MODEL_LEN, model);
  put_swapped_text(a, b + chan::SERIAL, chan::SERIAL_LEN, serial);
  put_le(&a[b + chan::SECTORS], DRIVE_SECTORS, 8);
}

}  // namespace

Block factory_config() {
  // Starts all zero, so every byte not set below reads 0.
  Block c{};
  c[cfg::SIGNATURE] = cfg::SIG0;
  c[cfg::SIGNATURE + 1] = cfg::SIG1;
  c[cfg::BAUD] = 2;  // 38400
  c[cfg::LAZY_DELAY] = 0;
  c[cfg::BEEP_DRIVE_FAILED] = 1;
  c[cfg::BEEP_SINGLE_MODE] = 1;
  put_le(&c[cfg::BUZZER_OFF_MS], 60000, 2);  // one minute
  c[cfg::COPY_PERCENT] = 100;
  c[cfg::HW_LOGS] = 1;
  c[cfg::COPY_TYPE] = 0;  // full copy
  c[cfg::RELEASE_TIME] = 10;
  c[cfg::HOST_TYPE] = 1;  // SATA
  c[cfg::REJECT_COUNT] = 50;
  c[cfg::BUZZER_MODE] = 2;  // beep on/off
  c[cfg::BEEP_ON] = 0;      // 1 s
  c[cfg::BEEP_OFF] = 1;     // 2 s
  put_level(c, cfg::FW_BASE, 0x05, 0x01);      // 0.10.5
  put_level(c, cfg::FW_UPGRADE, 0x02, 0x11);   // 1.10.2
  put_level(c, cfg::FPGA_BASE, 0x03, 0x02);    // 0.20.3
  put_level(c, cfg::FPGA_UPGRADE, 0x00, 0x00);  // none
  put_text(c, cfg::PRODUCT_TYPE, cfg::PRODUCT_TYPE_LEN, "KX7-R1 SATA");
  put_text(c, cfg::UNIT_SERIAL, cfg::UNIT_SERIAL_LEN, "00A7C31E5B90D2F4");
  return c;
}

Block factory_array() {
  // Starts all zero, so the LED bytes, the counters and any channel field not set by put_drive
  // read 0.
  Block a{};
  a[arr::ARRAY_TYPE] = 10;  // RAID-1
  a[arr::VARIANT] = 1;
  a[arr::ACTIVE_CHANNEL] = 0;
  a[arr::DATA_IDENTICAL] = 1;
  a[arr::MIRROR_MODE] = 1;
  a[arr::STATUS] = astat::IDLE;  // LEDs: the unit derives them from this state
  put_drive(a, 1, "HDX-500A SATA 7200", "HX5A07712394");
  put_drive(a, 2, "Zentra ZS500-7K2", "ZS7K2B0049913");
  // The capacity equals channel 1's size, because channel 1 is the active channel here.
  put_le(&a[arr::CAPACITY], DRIVE_SECTORS, 8);
  return a;
}

bool restore_group(Block &config, int which) {
  // Each call copies from a fresh factory block, so a restore never depends on earlier changes to
  // config.
  const Block f = factory_config();
  switch (which) {
    // ALL restores the three groups but no identity field. Any other number, 0 included, returns
    // false and leaves config unchanged.
    case group::ALL:
      copy_fields(config, f, STARTUP_FIELDS);
      copy_fields(config, f, BUZZER_FIELDS);
      copy_fields(config, f, RAID_UNIT_FIELDS);
      return true;
    case group::STARTUP: copy_fields(config, f, STARTUP_FIELDS); return true;
    case group::BUZZER: copy_fields(config, f, BUZZER_FIELDS); return true;
    case group::RAID_UNIT: copy_fields(config, f, RAID_UNIT_FIELDS); return true;
    default: return false;
  }
}

}  // namespace kx7::sim
