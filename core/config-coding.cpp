/*
 * Converts the buzzer's stored 16-bit millisecond field to whole minutes and back; both directions
 * truncate.
 */
#include "config-coding.h"

#include "bytes.h"

namespace kx7 {

int ms_field_to_minutes(const unsigned char *field) { return static_cast<int>(get_le16(field) / MS_PER_MINUTE); }

void minutes_to_ms_field(unsigned char *field, int minutes) {
  put_le16(field, (static_cast<unsigned>(minutes) * MS_PER_MINUTE) & 0xFFFFu);
}

}  // namespace kx7
