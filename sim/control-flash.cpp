// Control requests on the flash memory.
#include "bytes.h"
#include "control-internal.h"

namespace kx7::sim::ctl {

namespace {
constexpr uint64_t MAX_FLASH_PEEK = 4096;
}  // namespace

// flash status | flash get ADDR LEN
ControlReply cmd_flash(SimState &s, const Request &r) {
  if (r.size() == 2 && r.at(1) == "status") return ok(s.model.flash().status_text());
  if (r.size() == 4 && r.at(1) == "get") {
    const auto addr = number(r, 2, 0, UINT32_MAX);
    const auto len = number(r, 3, 1, MAX_FLASH_PEEK);
    std::vector<uint8_t> out;
    if (!addr || !len || !s.model.flash().peek(static_cast<uint32_t>(*addr), *len, out))
      return err("address range outside the flash");
    return ok(to_hex(out.data(), out.size()));
  }
  return err("usage: flash status | flash get ADDR LEN");
}

}  // namespace kx7::sim::ctl
