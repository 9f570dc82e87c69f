/* A language pack as the program loads it: the export answers the pack's
   name in the asked language and its own id. */
#include <string.h>

#ifdef PACK_ID
int fnSendString(char* name, int current, int* pack_id)
{
    /* German to a German program, the pack's own language otherwise. */
    const char* text = current == 1 ? PACK_NAME_GERMAN : PACK_NAME_OWN;
    strncpy(name, text, 255);
    name[255] = 0;
    *pack_id = PACK_ID;
    return 0;
}
#else
int lang_something_else(void) { return 0; }
#endif
