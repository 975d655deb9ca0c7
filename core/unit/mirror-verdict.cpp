/*
 * Builds the mirror's fault list from a decoded unit_state, and the joined text and the verdict
 * are both built from that list. Channel faults come first in channel order, then the unit's
 * mirror words with any copy note.
 */
#include "unit/mirror-verdict.h"

namespace kx7 {

namespace {

// A copy under way explains why the data is not identical yet.
std::string copy_note(const unit_state &s) {
  // Running is checked before pending and paused, so at most one note is added.
  if (s.copy_running) return " (mirror copy running, " + std::to_string(s.copy_percent) + "% done)";
  if (s.copy_pending) return " (mirror copy pending)";
  if (s.copy_paused) return " (mirror copy paused)";
  return "";
}

}  // namespace

std::vector<std::string> mirror_faults(const unit_state &s) {
  std::vector<std::string> out;
  for (const channel_view &ch : s.channels)
    if (!ch.present()) out.push_back("channel " + std::to_string(ch.number) + " " + channel_state_name(ch.state));
  // The mirror words are added when either mirror mode or identical data is missing, even when a
  // channel fault was already listed.
  if (!s.mirror_mode || !s.data_identical) out.push_back(s.mirror_status + copy_note(s));
  return out;
}

std::string mirror_fault_text(const unit_state &s) {
  std::string out;
  for (const std::string &fault : mirror_faults(s)) {
    if (!out.empty()) out += ", ";
    out += fault;
  }
  return out;
}

std::string mirror_verdict(const unit_state &s) {
  return s.intact() ? "mirror intact" : "mirror not intact: " + mirror_fault_text(s);
}

std::string drive_identity(const channel_view &ch) {
  // Only both fields empty gives "no drive"; when just one is missing, it is written as not given.
  if (ch.model.empty() && ch.serial.empty()) return "no drive";
  std::string out = ch.model.empty() ? "model not given" : ch.model;
  out += ", serial number ";
  out += ch.serial.empty() ? "not given" : ch.serial;
  return out;
}

const channel_view *first_faulty_channel(const unit_state &s) {
  for (const channel_view &ch : s.channels)
    if (!ch.present()) return &ch;
  return nullptr;
}

}  // namespace kx7
