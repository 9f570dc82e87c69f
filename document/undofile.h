// The undo stack's temporary file as the record formats reach it: the
// stack (document/undo.cpp) owns the file and these calls; the records
// (document/undorec.cpp) write and read through them. No other module
// includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

struct DocContext;
struct UndoStack;

// The state of the record being written and of the one being restored.
// Only the user-interface thread records and restores.
struct UndoIo {
    bool write_failed = false;  // a write of the current record failed
    bool read_failed = false;   // a read of the record being restored failed
    int64_t read_limit = -1;    // end of the record being restored
};
extern UndoIo undo_io;

UndoStack* undo_stack_of(DocContext* doc);
// The file position, -1 without a file.
int64_t undo_file_pos(UndoStack* st);
bool undo_file_seek(UndoStack* st, int64_t pos);
int64_t undo_file_size(UndoStack* st);
// Writes all bytes; a failure marks the current record as failed.
bool undo_file_write(UndoStack* st, const void* data, size_t n);
// Reads all bytes; false at the end of the file or on a failure.
bool undo_file_read(UndoStack* st, void* data, size_t n);
// Positions the file at section n of the entry being restored. A mark that
// was never set, or a seek that fails, loses the step: -1, and the read is
// marked failed (reported once).
int undo_seek_section(DocContext* doc, int n);
// Tells the user that a step is lost or cannot be recorded.
void undo_report_lost_step(const char* what);
