// Not built yet: opening, saving and closing on the user's request. Until
// it exists nothing is asked: no file is chosen or saved, the page layout
// counts as confirmed as it stands, and a window closes without the
// question whether to save (nothing could be saved yet).
#include "ui/docopen.h"

#include "core/pending.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"

int docwin_open_dialog(FILE_SPEC*, int, int, char* names, int size)
{
    PENDING_COMPONENT("docopen");
    if (names && size > 0) names[0] = 0;
    return 0;
}

int docwin_open_list()
{
    PENDING_COMPONENT("docopen");
    return 0;
}

int docwin_save(DocContext*, int, const FILE_SPEC*, int, int)
{
    PENDING_COMPONENT("docopen");
    return 0;
}

int docwin_close(DocContext* doc)
{
    PENDING_COMPONENT("docopen");
    if (!doc || (doc->doc_flags & DOC_HIDDEN) || !doc->window) return 0;
    xvt_vobj_destroy(doc->window);
    return 1;
}

int16_t docwin_close_all()
{
    PENDING_COMPONENT("docopen");
    for (;;) {
        DocContext* doc = doc_list_head;
        while (doc && (doc->doc_flags & DOC_HIDDEN)) doc = doc->next_doc;
        if (!doc) return 1;
        if (!docwin_close(doc)) return 0;
    }
}

int docwin_layout_dialog(DocContext*)
{
    PENDING_COMPONENT("docopen");
    return 1;
}
