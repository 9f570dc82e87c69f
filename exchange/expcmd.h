// The export command.
#pragma once

struct DocContext;

// Exports the document to a vector or bitmap file; 0.
int exp_command(DocContext* doc);
