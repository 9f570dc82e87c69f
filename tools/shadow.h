// Shadows of objects.
#pragma once

struct DocContext;
struct DocObject;

// The shadow command ("&Schatten...") for the object; 0.
int shadow_command(DocContext* doc, DocObject* obj);
