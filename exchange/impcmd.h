// The import command and the insertion of imported or generated geometry
// as new document objects.
#pragma once

#include <cstdint>

struct DocContext;
struct FILE_SPEC;
struct OutlineContainer;

// Imports a file into the document: nonzero when something was imported
// (it becomes the current object).
int imp_command(DocContext* doc);

// Inserts the container (when not null; it passes to the insertion, which
// frees what does not become an object) or, failing that, the file of the
// file specification as a new object. flags: 0x1 as a symbol, 0x2 place
// and size from the template object, 0x4 replace it, 0x8 its colour, 0x10
// keep the selection, 0x20 the template is a ColorSpec, 0x40 the name is
// "directory,logo name" and the object goes to 0, 0 without a dialog, 0x80
// object flag 0x4. 0 inserted; 2 inserted by a conversion; 1 the container
// did not become an object; -2 the conversion failed; -4 the object's
// dialog was cancelled; -100 neither a container nor a recognised file.
int imp_insert(DocContext* doc, OutlineContainer* container, const char* name, uint32_t flags, int undo_action,
               FILE_SPEC* file, void* templ);
