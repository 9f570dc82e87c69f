// The converter's source types: their names, targets and converters, the
// chain of detectors that classifies a file, and the conversion loop that
// settles name clashes with existing targets and converts the items of the
// main dialog one by one.
//
// Detection reads each candidate file read-only and closes it again; a file
// that cannot be opened matches no detector. Every detector checks the
// length of what it read: a short file matches nothing.
#pragma once

#include "platform/toolkit/xvt.h"

#include <string>

enum {
    FCONV_TYPE_NONE = -1,
    FCONV_TYPE_OLD_FONT = 0,     // the system's 2.x font (.DAT with .INX)
    FCONV_TYPE_TYPE1 = 1,        // PostScript Type 1
    FCONV_TYPE_OLD_LOGO = 2,     // the system's 2.x logo
    FCONV_TYPE_QAL_FONT = 3,     // the allied system's font
    FCONV_TYPE_TRUETYPE = 4,     // never detected
    FCONV_TYPE_GRAFI_LOGO = 5,   // Grafitronic logo
    FCONV_TYPE_QAL_LOGO = 6,     // the allied system's logo
    FCONV_TYPE_TREVIX_FONT = 7,  // byte-swapped own font
    FCONV_TYPE_TREVIX_LOGO = 8,  // byte-swapped own logo
    FCONV_TYPE_FDS_FONT = 9,     // FDS font
    FCONV_TYPES = 10,
};

// Target directories of the types.
enum { FCONV_TARGET_FONTS = 1, FCONV_TARGET_LOGOS = 2 };

// A converter: the source and target paths; 0 when the target was written,
// 1 (FCONV_NOTED) when it was written with a note in *why that the loop's
// end report shows, else a negative code and the reason in *why.
typedef int (*FconvConverter)(const char* source, const char* target, std::string* why);

struct FconvType {
    const char* long_name;   // shown in the rename dialog
    const char* short_name;  // stored in items, shown in the item list
    const char* extension;   // of the target
    int target_dir;          // FCONV_TARGET_*
};
extern const FconvType fconv_types[FCONV_TYPES];

// The converter of a type, null while the type cannot be converted yet.
FconvConverter fconv_converter(int type);
// Puts another converter in place of a type's (for tests); the old one.
FconvConverter fconv_set_converter(int type, FconvConverter converter);

// The type of a file (a path, or a name relative to the current
// directory): 0..9, or -1 when no detector matches.
int fconv_detect_type(const char* path);
// The type of a short type name (cut to 15 characters, trailing blanks
// and tabs dropped), -1 when none matches.
int fconv_type_of_name(const char* short_name);

// The file a byte-swapped font or logo is read from: the name cut at its
// first '.' when that file exists, else that base with `ext`.
std::string fconv_swapped_source(const char* path, const char* ext);

// The detectors, in the order of the chain.
bool fconv_is_old_font(const char* path);
bool fconv_is_old_logo(const char* path);
bool fconv_is_swapped_font(const char* path);
bool fconv_is_swapped_logo(const char* path);
bool fconv_is_ik_logo(const char* path);
bool fconv_is_grafitronic_logo(const char* path);
bool fconv_is_ik_font(const char* path);
bool fconv_is_fds_font(const char* path);

// The conversion loop over the items of the main dialog (menu command
// "Start Conversion"). At its end the items that were not converted are
// named in one note, each with its reason.
void fconv_convert_all(WINDOW task);
