// Short sounds from files: played without waiting, through the desktop's
// sound service (libcanberra). User-interface thread only.
#pragma once

// Starts playing the sound file (a full path, program text); true when it
// started, false when it cannot be played (no file, no sound service, no
// device).
bool os_sound_play(const char* path);
// Puts a player of the caller's in place of the sound service (tests);
// null restores the service.
void os_sound_set_player(bool (*player)(const char* path));
// Releases the sound service's connection.
void os_sound_exit();
