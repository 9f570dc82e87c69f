// Slicing objects.
#pragma once

struct DocContext;
struct DocObject;

// The slice command ("S&lice...") for the object; 0.
int slice_command(DocContext* doc, DocObject* obj);
