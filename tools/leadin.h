// Lead-ins of cut paths.
#pragma once

#include <cstdint>

struct DocContext;

// Module start and end; 0.
int leadin_init();
int leadin_exit();
// The point editor's lead-in flag commands (1552 set or remove, 1553
// remove, 1554 settings): 1 when done, else 0.
int16_t kerf_command(DocContext* doc, int16_t command);
