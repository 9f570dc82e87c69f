// The document windows' event state (see eventstate.h).
#include "document/eventstate.h"

DocEventState& doc_events()
{
    static DocEventState state;
    return state;
}
