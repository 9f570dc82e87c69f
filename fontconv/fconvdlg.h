// The converter's file dialogs on the toolkit's choosers: the directory
// chooser of the source, fonts and logos directories, and the open dialog
// of an AFM file, each with the converter's own title and filter texts in
// the chosen language.
#pragma once

#include "platform/toolkit/xvt.h"

#include <string>
#include <utility>
#include <vector>

// Results of both dialogs.
enum { FCONV_DLG_ERROR = 0, FCONV_DLG_CANCEL = 1, FCONV_DLG_OK = 2 };

// Directory chooser starting at *dir. On OK the chosen directory goes into
// *dir and, without a trailing '/', into result (size bytes).
int fconv_dir_dialog(DIRECTORY* dir, const char* title, char* result, size_t size);

// Open dialog starting at the specification's directory and name, with the
// filter list of a filter text (see fconv_build_filter); *index (may be
// null) is the filter shown and receives the one in use. On OK the
// specification holds the chosen directory and name and, in its type
// field, the name's extension (after the last '.', "" without one).
int fconv_file_dialog(FILE_SPEC* fs, const char* title, const char* filter, int* index);

// The description and pattern pairs of a filter text: the text's last
// character separates its parts ("AFM-Files (*.AFM)|*.afm|All Files(*.*)|*.*|").
// Without a text the specification's type gives "(*.ext)|*.ext|", else
// "(*.*)|*.*|".
std::vector<std::pair<std::string, std::string>> fconv_build_filter(const char* filter, const FILE_SPEC* fs);
