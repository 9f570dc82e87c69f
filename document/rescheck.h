// Missing fonts and files on opening: every object whose resources are not
// found is offered for replacement in its own dialog.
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

void obj_check_resources(DocContext* doc, DocObject* obj);
