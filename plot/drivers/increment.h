// The signed-increment writer with paced output (language 29). Its paced
// sender also serves the corner-marking writer of language 53.
#pragma once

#include <cstdint>

struct PortChannel;

// Writes the bytes one at a time (count 0: a zero-terminated text), waiting
// the description's RINT3 milliseconds after each byte and RINT4 after the
// whole command. The count, 0 for a count below 1, or -20 when a byte did
// not go out.
int drv_send_paced(PortChannel* ch, const char* data, int32_t count);
