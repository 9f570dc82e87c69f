// The arrays a text object's tail owns besides its text: the line widths,
// the line records and the runs. Freeing them, and letting go of them in
// a copy of the tail that must not share them.
#pragma once

struct ObjTextTail;

// Frees the widths, line records and runs and forgets them (the run count
// and the capacities 0); the line count, the text and the editor stay.
void obj_text_free_records(ObjTextTail& t);
// Forgets, without freeing, what a tail shares with the object it was made
// from: the editor, the widths, the line records and the runs, every count
// 0. For a fresh tail or a stand-in copy of an object; the text stays.
void obj_text_forget_records(ObjTextTail& t);
