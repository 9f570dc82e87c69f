// Document files: saving and opening native documents. The writer turns a
// document context with its objects into the current form of the document
// (docfile/doctag.h, docfile/doctable.h); the reader fills a fresh context
// from a file and tells the modules about the objects read; the save
// replaces a file safely; peeking reads only the page size and the stored
// preview for file dialogs and placed documents. The point files of
// objects are docfile/pointfile.h.
//
// One document is read or written at a time, on the user-interface thread.
#pragma once

#include "docfile/pointfile.h"

#include <cstdint>
#include <cstdio>

struct DocContext;
struct DocObject;
struct FILE_SPEC;
struct ModuleDataList;

// ---------------------------------------------------------------- writer

// Modes of doc_write.
enum : int {
    DOC_MODE_CURRENT = 0,  // the geometry of point data as its outline container (0xD93F)
    DOC_MODE_POINTFILE = 3,  // as an embedded point file, for version 4 of the program
};
// Flags of doc_write.
enum : int {
    DOC_WRITE_SAVE = 0x2,        // what the save command passes; changes nothing
    DOC_WRITE_DOC_BLOCK = 0x20,  // the document block only: a document without objects
};

// Writes the document at the file's position (normally its start). The
// file is written through its descriptor: the stream must have nothing
// buffered behind it. 1 when the whole document was written (the modified
// mark is then cleared); 0 for a mode other than 0 and 3 (nothing
// written) and when any write failed (the file is then incomplete and the
// mark stays). Reports nothing; the caller names the file.
int doc_write(FILE* file, DocContext* doc, int flags, int mode);
int doc_write_fd(int fd, DocContext* doc, int flags, int mode);

// The state of one write; the record writers below take it.
struct DocWriter;
// Writes one record: the tag, then for element types 1 to 9 the count and
// count elements from `data` in memory form (int32_t for INT and LONG,
// double, int16_t, char, DPoint, three int16_t, float, bytes). For a
// string `count` is the text's length; the count written covers its zero
// and pad. 0, or -1 after a failed write.
int put_tag(DocWriter* w, uint32_t tag, uint32_t count, const void* data);
// The module data blocks of a list (blocks of owner 0 and blocks whose
// flag word has bit 0 set are not stored), with the document's tags or,
// with `object` set, the object's. 0, 1 when there is no list, -1 after a
// failed write.
int doc_write_module_data(DocWriter* w, const ModuleDataList* list, int object);
// The preview record: the page rendered by doc_render_page as a BMP file
// image. 0; -1 when the page cannot be rendered (no record), -10 without
// memory, -20 after a failed write.
int doc_write_preview(DocWriter* w, DocContext* doc);
// The records of the point file of the object's reference `index`: its
// bounds, counts and the embedded point file. A missing or damaged point
// file writes nothing (0); -1 after a failed write or read.
int doc_write_point_file(DocWriter* w, const DocObject* obj, int index);

// The page renderer of the preview and of the bitmap export: the document
// windows' docwin_render_dib, filled in by the window floor when the
// floors' services start (floors_serve_document) and emptied at their end.
// Signature and results as there; while it is empty no preview is written.
using DocRenderPageFn = int32_t (*)(DocContext* doc, int64_t* size, int edge, int bits, int flags);
extern DocRenderPageFn doc_render_page;

// ---------------------------------------------------------------- saving

// Saves the document as `path` (a program path): writes a new file in the
// same directory, flushes it to disk and renames it over the old one,
// which keeps its permissions. 1 when saved (the modified mark is then
// cleared). 0 on failure, after a message naming the file: the old file
// stands as it was, no new file is left behind and the modified mark is
// unchanged.
int doc_save(DocContext* doc, const char* path, int mode);
// The same with the writer's flags and without any message: the caller
// tells the user.
int doc_save_quiet(DocContext* doc, const char* path, int flags, int mode);
// Removes the new files that saves of `path` cut off by a killed process
// left beside it (see os_replace_remove_leftovers), but only while this
// process holds the single-instance claim: otherwise another instance may
// be saving the same document. Saves call it first; the start-up calls it
// for the recent documents. The number removed.
int doc_remove_save_leftovers(const char* path);

// ---------------------------------------------------------------- reader

// Flags of doc_read.
enum : int {
    DOC_READ_PEEK = 0x1,     // the document block only, no objects, no questions
    DOC_READ_PREVIEW = 0x8,  // decode the stored preview into the context
    DOC_READ_SILENT = 0x10,  // no message at all (browsing)
};

// Reads a document in any of its forms from the open file into an empty
// context made by the document windows. 1 when it was read (the modified
// mark is then cleared); 0 after the reason was shown (naming the
// context's file), when the user declined to open an older document, or
// silently with DOC_READ_SILENT. Objects read before an error stay in the
// context, which the caller discards.
int doc_read(FILE* file, DocContext* doc, int flags);

// What doc_peek_file gives.
struct DocPeekResult {
    int32_t flags;  // in: DOC_PEEK_PREVIEW to get the stored preview too
    double page_width;
    double page_height;
    int32_t preview;  // the stored preview (ImageHandle, the caller's), -1 for none
};
enum : int32_t { DOC_PEEK_PREVIEW = 0x1 };
// The page size (and the stored preview) of a document file, read-only
// and without any message. True when the page size could be taken; a sign
// of the 2.x program gives 0 x 0.
bool doc_peek_file(const FILE_SPEC* spec, DocPeekResult* result);

// The state of one read; the record readers take it.
struct DocReader;
// Reads one module data record (count bytes) into the list, for the owner
// and size of the records before it. Blocks of every owner are kept, so
// that a document keeps the data of modules that are not installed. 0, or
// -1 when the file ends before the record.
int doc_read_module_data(DocReader* r, ModuleDataList** list, uint32_t count);

// Signs of the 2.x program (.SCH), read only.
// Nonzero when the file at path is such a sign: it opens and holds two
// records at least, record 0 beginning with 5 and record 1 with 3.
int doc_is_legacy_sign(const char* path);
// Converts the sign into the context (under a progress window whose cancel
// keeps the objects converted so far): page and sheet, info texts, every
// object. Objects that cannot be converted are reported once at the end; so
// is a damaged sign (one that ends before the records and points it
// announces), named by the context's file, with what it lost; what it
// holds is kept. Returns 1; 0 (with a message) when the file holds not even
// the sign's header and sheet.
int doc_read_legacy(FILE* file, DocContext* doc);
// One object record (the next one of the file when `record` is null; 128
// bytes) into `obj`, or into a new object of the mapped type when null,
// with its continuation records. 0 (converted, or a record of no object),
// -10 for a type outside 1-5, -12 for an object that is not converted (also
// one announcing more than 2500 points).
int doc_read_legacy_object(DocContext* doc, DocObject* obj, FILE* file, const uint8_t* record);
// The point data a point object's record (128 bytes) addresses into a new
// temporary point file of the object: at most 2500 points, as many as the
// file holds; *missing (when given) gets the number of those it does not
// hold. False when the record announces none or nothing was read (the
// object then keeps no point file). The file position is kept.
bool doc_read_legacy_points(FILE* file, DocObject* obj, const uint8_t* record, long* missing = nullptr);
// Reads the next 128-byte record into `record`; with convert the 25 floats
// at offsets 8 to 107 become IEEE singles in place. 1, or 0 at the end.
int doc_read_legacy_record(FILE* file, uint8_t* record, int convert);
