// Document files: the older, big-endian and text forms of the document.
// The reader (docfile/docread.cpp) recognises every form; this component
// gives the hooks that read the forms other than the current one.
#pragma once

struct DocReaderHooks;

// The hooks of a form (DOC_FORM_OLDER, DOC_FORM_BIG, DOC_FORM_TEXT,
// DOC_FORM_SCRAMBLED), null while that form cannot be read.
const DocReaderHooks* doc_form_hooks(int form);
