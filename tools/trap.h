// Overlap and trapping of two objects.
#pragma once

struct DocContext;
struct DocObject;

// The overlap command ("Überl&appung...") for an object and the next
// selected one; 0.
int trap_command(DocContext* doc, DocObject* obj, DocObject* second);
