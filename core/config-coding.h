// Settings whose stored form differs from what the user is offered.
#pragma once

namespace kx7 {

constexpr unsigned MS_PER_MINUTE = 60000;

// The buzzer's time off at start is stored in milliseconds in a 16-bit
// field; users choose whole minutes. Storing keeps only the low 16 bits, so
// the unit reads back exactly what it was sent.
int ms_field_to_minutes(const unsigned char *field);
void minutes_to_ms_field(unsigned char *field, int minutes);

}  // namespace kx7
