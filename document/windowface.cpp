/*
 * Forwards each call through one table of function pointers, a file-local copy that starts out
 * empty. An empty slot turns the call into a fixed answer: null for contexts, -1 for list add,
 * list remove and preview, 0 for rename, events and the open dialog. Calls made before an install
 * or after the table is emptied therefore still return.
 */
#include "document/windowface.h"

#include "document/doccontext.h"

namespace {
DocWindowFace installed{};
}

void windowface_install(const DocWindowFace* face)
{
    // Replaces the whole table: a slot left null in the new face is empty afterwards.
    installed = face ? *face : DocWindowFace{};
}

DocContext* doc_current_document()
{
    return installed.current ? installed.current() : nullptr;
}

DocContext* doc_of_window(WINDOW win)
{
    return installed.context_of ? installed.context_of(win) : nullptr;
}

DocContext* doc_next_context(DocContext* after)
{
    return installed.next_context ? installed.next_context(after) : nullptr;
}

DocContext* doc_create_hidden(const FILE_SPEC* fs, int flags)
{
    // The flag is added whatever the caller passes.
    return installed.create_hidden ? installed.create_hidden(fs, flags | DOC_HIDDEN) : nullptr;
}

void doc_destroy_hidden(DocContext* doc)
{
    if (installed.destroy && doc) installed.destroy(doc);
}

int doc_window_list_add(WINDOW win, const char* name)
{
    return installed.window_list_add ? installed.window_list_add(win, name) : -1;
}

int doc_window_list_remove(WINDOW win)
{
    return installed.window_list_remove ? installed.window_list_remove(win) : -1;
}

int doc_window_list_rename(WINDOW win, const char* name)
{
    return installed.window_list_rename ? installed.window_list_rename(win, name) : 0;
}

int doc_window_event(WINDOW win, EVENT* ep)
{
    return installed.window_event ? installed.window_event(win, ep) : 0;
}

int doc_open_document_dialog(FILE_SPEC* spec)
{
    return installed.open_document ? installed.open_document(spec) : 0;
}

int32_t doc_open_preview(const char* path)
{
    return installed.open_preview ? installed.open_preview(path) : -1;
}

DocContext* doc_window_of_file(const FILE_SPEC* fs)
{
    return installed.window_of_file && fs ? installed.window_of_file(fs) : nullptr;
}
