// Not built yet: text on a path. Until it exists a copied text-on-path pair
// keeps the links the object copy set, and a path text is laid out
// straight.
#include "text/textpath.h"

#include "core/pending.h"

void text_bind_path(DocContext*, DocObject*, DocObject*, int)
{
    PENDING_COMPONENT("textpath");
}

int text_path_cmd(DocContext*)
{
    PENDING_COMPONENT("textpath");
    return 0;
}

PathTextLayout* text_path_new(DocContext*, DocObject*, OutlineJob*)
{
    PENDING_COMPONENT("textpath");
    return nullptr;
}

int text_path_free(PathTextLayout*)
{
    PENDING_COMPONENT("textpath");
    return 0;
}

int text_path_place_char(PathTextLayout*)
{
    PENDING_COMPONENT("textpath");
    return 0;
}

int text_path_release(DocContext*)
{
    PENDING_COMPONENT("textpath");
    return 0;
}
