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
// The dimension lines in a document: writes the record `tag`, an int32
// byte count and the document's measurement data at the descriptor's
// position and leaves the descriptor behind the record (0, negative when a
// write failed; nothing without data).
// Reading fills a fresh measurement manager from the descriptor's
// position; on an error it seeks back to where the data began and answers
// a negative code.
int meas_doc_write(int fd, DocContext* doc, uint32_t tag);
int meas_doc_read(int fd, DocContext* doc);
// The module's bus handler (object, window, menu and plot messages).
int meas_on_message(uint32_t code, void* data, intptr_t user);

// Enters the window's dimension-line editing: 0 (also when it was active
// already), -10 without a context.
int meas_mode_enter(DocContext* doc);
// Leaves it: 0 when it was not active, -10 without a window.
int meas_mode_leave(DocContext* doc);
// The click callback of the dimension tools' context palette (cells 1, 2,
// 49 and 99).
void meas_palette_pick(DocContext* doc);
