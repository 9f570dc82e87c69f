// Missing fonts and files on opening: every object whose resources are not
// found is offered for replacement in its own dialog. User-interface
// thread only.
#pragma once

struct DocContext;
struct DocObject;

// One remembered replacement of the check (a ring of 20 per run).
struct ResourceReplacement {
    char missing_name[256];
    char missing_dir[32];
    char new_name[256];
    char new_dir[32];
};

constexpr int RESOURCE_REPLACEMENTS = 20;

// Checks one object, or (null) every object of the document in order:
// a text's font and its runs' fonts, a symbol's library, a bitmap's file,
// a placed document's file, a plug-in object's module. Whatever is missing
// is offered in the object's own dialog (a text gets fontconfig's choice
// for the missing family proposed); a replacement confirmed once is
// applied to further objects of the same missing name without asking; a
// cancelled dialog frees the object. Message 2041 is shown once per run
// of the program, never for plug-in objects. Replacements that lead back
// to a name already replaced in the same chain stop there, and the object
// is asked about once more. An object freed so is one undo step ("Löschen")
// and marks the document changed: the window, made after the check, shows
// the mark from the start.
void obj_check_resources(DocContext* doc, DocObject* obj);
// While an object's dialog is open for a replacement: the name of the font
// or symbol library that is missing (its dialog says so). Empty otherwise.
const char* obj_resource_missing();
// Forgets that message 2041 was shown (a new run of the program).
void obj_check_resources_reset();
