// The export command: the file dialog with the filter of the export types
// (exchange/expclass.h), the options dialog 169 ("Export Optionen": size, scale and
// switches), the settings EXPTYPE, EXPDIR and EXPFLAGS, and the dispatch
// to the vector export (exchange/expvec.h) or the bitmap export
// (exchange/expbitmap.h).
//
// A vector export is written into a new file beside the target and renamed
// over it when complete (exchange/expfile.h): a failed or cancelled export
// leaves an existing file of the target's name as it was.
// User-interface thread only.
#pragma once

#include "exchange/expclass.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>
#include <string>

struct DocContext;

constexpr int EXP_DLG_OPTIONS = 169;
constexpr int EXP_STR_TITLE = 2129;  // "Export"

// Controls of dialog 169.
enum : int {
    EXP_DLG_HEIGHT = 4,
    EXP_DLG_WIDTH = 5,
    EXP_DLG_SCALE = 6,
    EXP_DLG_PAGE_HEIGHT = 7,
    EXP_DLG_PAGE_WIDTH = 8,
    EXP_DLG_CHECK_ORDER = 1051,
    EXP_DLG_SELECTED = 1052,
    EXP_DLG_BITMAPS = 1053,
};

// The file dialog's filter: the rows' filter entries in id order, so that
// the filter index is the type id.
void exp_filter_text(char* out, int size);
// The name the user typed, kept when it ends in the type's extension (in
// any case), else with "." and that extension appended in lower case.
void exp_file_name(const char* name, const ExportClass* type, char* out, int size);
// The extension of the type's files, from its filter pattern ("tif" for
// both TIF rows).
std::string exp_type_ext(const ExportClass* type);
// The type a typed name asks for: id when the name has no extension or
// ends in id's own; else the first type (in id order) whose extension the
// name ends in; else id.
int exp_type_for_name(const char* name, int id);
// The text of the progress window: the type's label (its string, else its
// name), " : " and the path.
void exp_progress_text(int id, const char* path, char* out, int size);

// The menu command "Export". 0.
int exp_command(DocContext* doc);

// What dialog 169 works on: the scale, the export flags and the type id
// going in; the scale and the flags coming out when `ok`.
struct ExportOptions {
    double scale;
    int32_t flags;
    int32_t id;
    int16_t ok;
};
// Runs dialog 169 modally for the document. 1 when confirmed.
int exp_options_dialog(DocContext* doc, ExportOptions* options);
// The callback of dialog 169 (its data: the document).
long export_scale_dlg_cb(WINDOW dlg, EVENT* ev);
