/*
 * Plays short sound files through one libcanberra context, made on the first play that needs it
 * and kept until os_sound_exit. A replacement player, when set, takes the path before the file
 * check and the service are reached.
 */
#include "platform/sound/ossound.h"

#include <canberra.h>

#include "platform/os/osfile.h"

namespace {

ca_context* s_context = nullptr;
bool s_failed = false;  // the service could not be reached: no second try
bool (*s_player)(const char*) = nullptr;

ca_context* context()
{
    if (s_context || s_failed) return s_context;
    if (ca_context_create(&s_context) != CA_SUCCESS || !s_context) {
        s_context = nullptr;
        s_failed = true;
        return nullptr;
    }
    ca_context_change_props(s_context, CA_PROP_APPLICATION_NAME, "Morvek7", nullptr);
    // A context that does not open is destroyed at once, so a kept s_context is an open one.
    if (ca_context_open(s_context) != CA_SUCCESS) {
        ca_context_destroy(s_context);
        s_context = nullptr;
        s_failed = true;
    }
    return s_context;
}

}  // namespace

bool os_sound_play(const char* path)
{
    if (!path || !*path) return false;
    if (s_player) return s_player(path);
    if (!os_file_exists(path)) return false;
    ca_context* c = context();
    if (!c) return false;
    const std::string native = os_path_to_native(path);
    return ca_context_play(c, 0, CA_PROP_MEDIA_FILENAME, native.c_str(), nullptr) == CA_SUCCESS;
}

void os_sound_set_player(bool (*player)(const char* path))
{
    s_player = player;
}

void os_sound_exit()
{
    if (s_context) ca_context_destroy(s_context);
    s_context = nullptr;
    // Forgets the failure too: the next play tries the service again.
    s_failed = false;
}
