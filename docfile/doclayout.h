// Page layout of documents.
#pragma once

// Module start and end; 0.
int doc_layout_init();
int doc_layout_exit();
