// Placed documents: another document of the program shown inside this one,
// loaded once and shared through a reference count.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

int32_t docref_place(DocContext* doc);
int32_t docref_place_dlg(DocContext* doc);
int32_t docref_file_cb(void* dialog, void* event);
int32_t docref_resolve(DocContext* doc, DocObject* obj);
int32_t docref_release(DocContext* doc, DocObject* obj);
void docref_draw(DocContext* doc, DocObject* obj, int32_t mode);
int32_t docref_check_file(DocContext* doc, DocObject* obj);
int32_t docref_dissolve(DocContext* doc, DocObject* obj);
