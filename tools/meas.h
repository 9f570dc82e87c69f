// Measuring and dimension lines.
#pragma once

#include <cstdint>

struct DocContext;

// Module start and end; 0.
int meas_init();
int meas_exit();

// The document's dimension-line manager: made with the document window,
// freed with it.
void meas_doc_create(DocContext* doc);
void meas_doc_free(DocContext* doc);
// The module's bus handler (object, window, menu and plot messages).
int meas_on_message(uint32_t code, void* data, intptr_t user);
