// The acknowledged line writer (language 14): the reader of the device's
// answer bytes, the job name it sends, and the clock of its waits (which
// the tests replace).
#pragma once

#include <cstdint>

enum { ACKLINE_NONE = 0, ACKLINE_ACK = 1, ACKLINE_NAK = 2 };

// What an answer byte says: ACK (6), NAK (21) or nothing.
int ackline_answer(char byte);
// The job name of a document file name: its first 20 characters up to the
// first ".", then ".PCR"; cut to size - 1 bytes.
void ackline_job_name(const char* file_name, char* out, int size);

// The clock of the acknowledgement wait: milliseconds, and a pause of n x
// 10 ms. Null puts the system's clock back.
struct AcklineClock {
    uint32_t (*now)();
    int (*delay_10ms)(int n);
};
void ackline_set_clock(const AcklineClock* clock);
