// Control requests that drive the unit: drives, the mirror copy, buzzer.
// The LEDs follow from the state once a request is done (UnitModel::sync_leds).
#include "bytes.h"
#include "control-internal.h"
#include "unit-buffers.h"

namespace kx7::sim::ctl {

namespace {

// Stores r.rest(3), the line from word 3 to its end as typed, so "drive 1 model AB CD" keeps the
// inner space; put_swapped_text failing means the text exceeds len.
ControlReply drive_text(SimState &s, int ch, const Request &r, size_t at, size_t len) {
  Block &a = s.model.array();
  if (!put_swapped_text(a, channel_block(ch) + at, len, r.rest(3)))
    return err("text longer than " + std::to_string(len) + " characters");
  return ok("");
}

ControlReply drive_sectors_cmd(SimState &s, int ch, const Request &r) {
  const auto n = number(r, 3, 0, UINT64_MAX);
  if (!n) return err("usage: drive CH sectors N");
  // The sector count is written as 8 little-endian bytes in the channel's block.
  put_le(&s.model.array()[channel_block(ch) + chan::SECTORS], *n, 8);
  // Capacity is recomputed only when the changed drive is on the active channel.
  if (ch == active_channel(s.model.array())) s.model.refresh_capacity();
  return ok("");
}

// Both counts are required and each must be 0..255.
ControlReply drive_errors(SimState &s, int ch, const Request &r) {
  const auto e1 = number(r, 3, 0, 255);
  const auto e2 = number(r, 4, 0, 255);
  if (!e1 || !e2) return err("usage: drive CH errors N1 N2");
  Block &a = s.model.array();
  a[channel_block(ch) + chan::ERR1] = static_cast<uint8_t>(*e1);
  a[channel_block(ch) + chan::ERR2] = static_cast<uint8_t>(*e2);
  return ok("");
}

ControlReply drive_led(SimState &s, int ch, const Request &r) {
  const auto v = number(r, 3, 0, 255);
  if (!v) return err("usage: drive CH led N");
  s.model.array()[channel_block(ch) + chan::LED] = static_cast<uint8_t>(*v);
  return ok("");
}

ControlReply copy_fail(SimState &s, const Request &r) {
  const auto ch = number(r, 2, 1, CHANNELS);
  uint8_t end_status = astat::IDLE;
  bool absent = false;
  // Options after CH may come in any order: "absent" or "failed" sets the flag (the last one
  // wins), and a number 0 or 2 sets the end status; 1 or any other word is an error. The loop runs
  // only when CH parsed, so a bad CH reaches the usage error below. Defaults are IDLE and not
  // absent.
  for (size_t i = 3; ch && i < r.size(); ++i) {
    if (r.at(i) == "absent") absent = true;
    else if (r.at(i) == "failed") absent = false;
    else if (const auto v = number(r, i, 0, 2); v && *v != 1) end_status = static_cast<uint8_t>(*v);
    else return err("usage: copy fail CH [0|2] [failed|absent]");
  }
  if (!ch) return err("usage: copy fail CH [0|2] [failed|absent]");
  // Failing the copy also sounds the alarm.
  s.model.copy().fail(s.model.array(), static_cast<int>(*ch), end_status, absent);
  s.model.sound_alarm();
  return ok("");
}

// One "name value" line each, starting with the array status byte, followed by the copy engine's
// counters and flags.
ControlReply copy_status(SimState &s) {
  const CopyEngine &c = s.model.copy();
  return ok("status " + std::to_string(s.model.array()[arr::STATUS]) + "\ndone " +
            std::to_string(c.done()) + "\ntotal " + std::to_string(c.total()) + "\nrate " +
            std::to_string(c.rate()) + "\nfrozen " + (c.frozen() ? "1" : "0") +
            "\ndone_status " + std::to_string(c.done_status()));
}

ControlReply copy_numbers(SimState &s, const Request &r) {
  const std::string &what = r.at(1);
  if (what == "rate") {
    // The rate is capped at UINT64_MAX / 2.
    const auto v = number(r, 2, 0, UINT64_MAX / 2);
    if (!v) return err("usage: copy rate SECTORS_PER_SEC");
    s.model.copy().set_rate(*v);
    return ok("");
  }
  if (what == "set") {
    const auto done = number(r, 2, 0, UINT64_MAX);
    const auto total = number(r, 3, 0, UINT64_MAX);
    if (!done || !total) return err("usage: copy set DONE TOTAL");
    s.model.copy().set_counts(*done, *total);
    return ok("");
  }
  if (what == "end") {
    // Any status from 0 to astat::LAST is accepted except IN_PROGRESS.
    const auto v = number(r, 2, 0, astat::LAST);
    if (!v || *v == astat::IN_PROGRESS) return err("usage: copy end STATUS (0, 2..11)");
    s.model.copy().end(s.model.array(), static_cast<uint8_t>(*v));
    return ok("");
  }
  // Only "done-status" reaches this point, since cmd_copy routes just four words here; 1 is
  // rejected, as in copy fail.
  const auto v = number(r, 2, 0, 2);
  if (!v || *v == 1) return err("usage: copy done-status 0|2");
  s.model.copy().set_done_status(static_cast<uint8_t>(*v));
  return ok("");
}

}  // namespace

// drive CH model TEXT | serial TEXT | sectors N | absent | failed | ok | errors N1 N2 | led N
ControlReply cmd_drive(SimState &s, const Request &r) {
  // CH must be 1..CHANNELS and a sub-request word must follow it.
  const auto ch = number(r, 1, 1, CHANNELS);
  if (!ch || r.size() < 3) return err("usage: drive CH model|serial|sectors|absent|failed|ok|errors|led ...");
  const int c = static_cast<int>(*ch);
  const std::string &what = r.at(2);
  if (what == "model") return drive_text(s, c, r, chan::MODEL, chan::MODEL_LEN);
  if (what == "serial") return drive_text(s, c, r, chan::SERIAL, chan::SERIAL_LEN);
  if (what == "sectors") return drive_sectors_cmd(s, c, r);
  if (what == "errors") return drive_errors(s, c, r);
  if (what == "led") return drive_led(s, c, r);
  if (what == "absent") s.model.drive_absent(c);
  else if (what == "failed") s.model.drive_failed(c);
  else if (what == "ok") s.model.drive_ok(c);
  else return err("unknown drive request: " + what);
  return ok("");
}

// copy rate|set|start|pause|stop|complete|fail|end|pending|done-status|status
ControlReply cmd_copy(SimState &s, const Request &r) {
  if (r.size() < 2) return err("usage: copy rate|set|start|pause|stop|complete|fail|end|pending|done-status|status");
  const std::string &what = r.at(1);
  Block &a = s.model.array();
  CopyEngine &c = s.model.copy();
  if (what == "rate" || what == "set" || what == "end" || what == "done-status") return copy_numbers(s, r);
  if (what == "fail") return copy_fail(s, r);
  if (what == "status") return copy_status(s);
  if (what == "start") {
    // Any result of start other than status::DONE is reported as a missing or failed drive.
    if (c.start(a, s.model.config()) != status::DONE) return err("a drive is missing or failed");
  } else if (what == "pause") {
    c.pause(a);
  } else if (what == "stop") {
    c.stop(a);
  } else if (what == "complete") {
    c.complete(a);
  } else if (what == "pending") {
    // pending ends the copy with astat::PENDING, using the same path as "copy end".
    c.end(a, astat::PENDING);
  } else {
    return err("unknown copy request: " + what);
  }
  return ok("");
}

// buzzer: whether it sounds and the last buzzer command's value.
ControlReply cmd_buzzer(SimState &s, const Request &r) {
  // Takes no arguments.
  if (r.size() != 1) return err("usage: buzzer");
  return ok(std::string("on ") + (s.model.buzzer_on() ? "1" : "0") + "\nlast " +
            std::to_string(s.model.buzzer_last()));
}

}  // namespace kx7::sim::ctl
