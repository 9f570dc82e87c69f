// The signed-increment writer with paced output (language 29). Its paced
// sender, drv_send_paced (drvutil.h), also serves the corner-marking
// writer of language 53.
#pragma once

#include "plot/drivers/drvutil.h"

#include <cstdint>

struct DocContext;

// The job record of language 29, also read by language 27.
struct Drv29Record {
    int32_t program;  // program number
    char init[256];   // "I": job start
    char end[256];    // "E": job end
    char up[256];     // "U": pen up
    char down[256];   // "D": pen down
};

// Fills the writer record (a Drv29Record) from the description and the
// INIT file's sections "F", "I", "E", "U" and "D": 1 when the INIT file
// could not be opened, else 0.
int drv29_read_initfile(DocContext* ctx);
// The phases every writer on the Drv29Record shares: the record made and
// filled at the open, filled again with the job's init file, freed at the
// close. 0 when the record cannot be made, 1 otherwise (any other phase
// included: nothing to do).
int16_t drv29_record_phase(void* ctx, int32_t phase);
