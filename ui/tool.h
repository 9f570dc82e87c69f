// Tools of the document window: what other components call.
#pragma once

struct DocContext;

// Sets the window cursor from the current tool.
void tool_set_cursor(DocContext* doc);
