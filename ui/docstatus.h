// The status line and the colour bar of a document window.
#pragma once

struct DocContext;

// Builds the status line (its panel goes into the context); 0.
int docwin_create_status_bar(DocContext* doc);
void docwin_free_status_bar(DocContext* doc);
// Builds the colour bar; 0.
int docwin_create_colour_bar(DocContext* doc);
void docwin_free_colour_bar(DocContext* doc);
