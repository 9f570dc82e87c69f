// The import command.
#pragma once

struct DocContext;

// Imports a file into the document: nonzero when something was imported
// (it becomes the current object).
int imp_command(DocContext* doc);
