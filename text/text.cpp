// Not built yet: the text component. Until it exists a copied
// text-on-path pair keeps the links the object copy set.
#include "text/text.h"

#include "core/pending.h"

void text_bind_path(DocContext*, DocObject*, DocObject*, int)
{
    PENDING_COMPONENT("text");
}
