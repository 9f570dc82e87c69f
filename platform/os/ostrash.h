// The desktop's trash (freedesktop.org Trash specification 1.0): files
// moved there can be restored by the file manager, like the recycle bin of
// the original's system.
//
// A file on the file system of the user's data directory goes to the home
// trash ($XDG_DATA_HOME/Trash); a file on another file system goes to the
// trash of that file system's top directory ($topdir/.Trash/$uid when the
// administrator provides it, else $topdir/.Trash-$uid). The trash is found
// anew at each call, so a changed $XDG_DATA_HOME takes effect at once.
#pragma once

#include <string>

// Moves one file (a plain file or a link, never a directory) into the
// trash with its ".trashinfo" record. 0, or -1 with nothing changed when
// the file does not exist, is a directory or cannot be moved.
int os_trash_file(const char* path);

// The trash directory that a file would go to (its "files" and "info"
// folders lie in it), "" when none can be had.
std::string os_trash_dir_for(const char* path);
