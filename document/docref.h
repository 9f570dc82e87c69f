// Placed documents: another document of the program shown inside this one,
// loaded once and shared through a reference count.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct SizeRequest;

// The menu command: a new placed document through the placement dialog
// (at 0, 0 the pointer then places it). The dialog's answer.
int32_t docref_place(DocContext* doc);
// The placement dialog (143) for the first selected object, a placed
// document; also its edit command. 1 for OK.
int32_t docref_place_dlg(DocContext* doc);
// The placement dialog's callback ("setzen", OK, Cancel).
int32_t docref_file_cb(SizeRequest* rq, int32_t code);
// Binds the object to the loaded copy of its file (dir and name, compared
// as real paths), loading it hidden when no context shows it yet; the
// object takes the placed page size as its reference size. 0, or -1 when
// the document cannot be loaded (the object stays unresolved).
int32_t docref_resolve(DocContext* doc, DocObject* obj);
// Drops the object's reference; the last one destroys the loaded context.
// 1 when the object had none, else 0.
int32_t docref_release(DocContext* doc, DocObject* obj);
// A loaded context that goes without its last release (the program ends,
// a test closes every context): every placement showing it, in any
// context, becomes unresolved without releasing it. Nothing for other
// contexts.
void docref_context_gone(DocContext* gone);
// Draws the placed document's objects under the object's placement; a
// document is never drawn inside itself, however long the chain.
void docref_draw(DocContext* doc, DocObject* obj, int32_t mode);
// 0 when the placed file can be opened, -1 when its directory is missing,
// -2 when the file cannot be opened.
int32_t docref_check_file(DocContext* doc, DocObject* obj);
// Turns the placed document into copies of its objects, one undo step;
// mirrored or distorted placements ask first. 0, or -1 when declined.
int32_t docref_dissolve(DocContext* doc, DocObject* obj);
// Whether the document places the file: an object of it, or of a document
// placed in it (however deep, each document once), refers to that file
// (compared as real paths). "Dateien löschen..." keeps such a file.
bool docref_places_file(const DocContext* doc, const char* path);
