// Text objects: the services other components use of the text component.
#pragma once

struct DocContext;
struct DocObject;

// Makes a text-on-path pair of a path object and a text object.
void text_bind_path(DocContext* doc, DocObject* path, DocObject* text, int redraw);
