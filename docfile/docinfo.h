// Document information: an inventory of the current document (one entry per
// object with its name, size at a scale, material, letter counts, cut
// length and area) for the "Dokument Info" dialog, its three outputs
// (printed listing, list window, ".QIF" file) and the hand-off to the
// outside costing program. Every access to the document's objects goes
// through the plug-in host requests, as a module's would; of the document
// it reads the unit, the file name, the page size and the info texts.
//
// The entries are in-memory records; the one stored form is the .QIF file
// (docinfo_write_qif): lines of Windows-1252 text ended by CR LF.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/colour.h"
#include "platform/toolkit/xvt.h"

struct DocContext;
struct MsgRecMenu;
struct BusSubscriber;

// Flags (settings key DocInfo_Flags) with their check boxes of dialog 203.
enum : int32_t {
    DI_ALL = 0x1,          // 1002 "Alle Felder": every type and the info texts
    DI_INFO = 0x2,         // 1001 "Info"
    DI_TEXTS = 0x4,        // 1003 "Texte"
    DI_LOGOS = 0x8,        // 1008 "Symbole"
    DI_BITMAPS = 0x10,     // 1006 "Bitmaps"
    DI_VECTORS = 0x20,     // 1016 "Punktdaten"
    DI_PLUGINS = 0x40,     // 1018 "plazierte Objekte"
    DI_FRAMES = 0x80,      // 1009 "Rahmen"
    DI_DOCREFS = 0x100,    // 1033 "Documente"
    DI_SELECTED = 0x1000,  // 1035 "Nur angewählte Felder" (list window only)
    DI_MEASURE = 0x2000,   // 1036 "Schnittlänge und Fläche berechnen"
    DI_DEFAULT_FLAGS = 1002,
};

// Outputs (DocInfo_Output).
enum : int32_t { DI_OUT_PRINTER = 0, DI_OUT_SCREEN = 1, DI_OUT_FILE = 2 };

constexpr int DLG_DOCINFO = 203;
constexpr int DLG_DOCINFO_LIST = 202;
constexpr int DOCINFO_TEXT_SIZE = 50;  // 49 characters and the end

// One listed object.
struct DocInfoEntry {
    int32_t reserved;
    int32_t id;
    int32_t type;
    int32_t sort_key;  // the type, -1 for texts
    char name[256];
    ColorSpec material;  // its name is the material shown
    double height, width;
    double box_height, box_width;
    int32_t characters;  // without CR and LF; 1 for other objects
    int32_t nonblank;    // without blank, CR and LF; 1 for other objects
    char text[DOCINFO_TEXT_SIZE];
    double straight;  // mm
    double spline;    // mm
    double area;      // mm²
    int32_t selected;
};

struct DocInfoState {
    DocContext* document;
    char version[128];
    char product[128];
    char doc_name[256];
    char** info_texts;  // the document's eight, entries may be null
    int32_t page;
    double page_height, page_width;
    double scale;  // the n of "1 : n"
    double printer_res_x, printer_res_y;
    double unit_factor;
    int16_t menu_info, menu_costing, menu_invoice, menu_protocol, menu_fonts, menu_start;
    int32_t flags;
    int32_t length_units;  // 1: metres
    int32_t area_units;    // 1: cm², 2: m²
    double length_factor;
    double area_factor;
    int32_t output;
    int32_t copies;
    std::vector<DocInfoEntry>* entries;  // from a collection to the end of its command
    int32_t costing_found;
    char costing_dir[256];
    char launcher[256];
    char costing_version[256];
    int32_t costing_major, costing_minor;
    int32_t costing_key_found;
    BusSubscriber* subscription;
};

// The module's state, null outside init and exit.
DocInfoState* docinfo_state();

// Start and end: 0; init -10 without memory.
int docinfo_init();
int docinfo_exit();
void docinfo_load_settings();
void docinfo_save_settings();
int docinfo_bus_cb(uint32_t code, void* data, intptr_t user);
// "Doku~ment Info...": collects and runs dialog 203. 0; -10 without document.
int docinfo_command(MsgRecMenu* rec);
// The sorted entries of the state's document. 0; -10 no state, -12 no
// document, -1 no objects (no entries then), -2 no memory.
int docinfo_collect();
// Cut lengths and areas of the listed entries; chooses the units. 0.
int docinfo_measure();
long docinfo_dlg_cb(WINDOW dlg, EVENT* ev);
bool docinfo_entry_listed(const DocInfoEntry* entry);
int docinfo_entry_compare(const DocInfoEntry* a, const DocInfoEntry* b);
// Drops the entries of the last collection.
void docinfo_free_entries();
// The unit names: "mm", "m"; "mm²", "cm²", "m²"; empty for other units.
std::string docinfo_length_unit();
std::string docinfo_area_unit();
// An entry's cut length and area as the outputs show them.
double docinfo_cut_length(const DocInfoEntry& e);
double docinfo_area(const DocInfoEntry& e);

// The .QIF file. 0; -10 no entries (nothing touched), -20 not written (an
// older file stays as it was).
int docinfo_write_qif(const char* path);

// Outputs.
int docinfo_print(WINDOW win);
struct DocInfoPage;
void docinfo_print_header(DocInfoPage* page, double step, double* y);
void docinfo_print_columns(DocInfoPage* page, double step, double* y);
void docinfo_print_info(DocInfoPage* page, double step, double* y);
int docinfo_show_list();
long docinfo_list_dlg_cb(WINDOW dlg, EVENT* ev);
// The lines of the list window, tabs expanded to its columns.
std::vector<std::string> docinfo_list_lines();
int docinfo_save_file();

// Costing program.
int costing_find_app();
int costing_invoice(MsgRecMenu* rec);
int costing_protocol(MsgRecMenu* rec);
int costing_font_list(MsgRecMenu* rec);
int costing_start(MsgRecMenu* rec);
// The argument vector that starts the costing program; mode 0 for the
// plain start, else 1, 2 or 3 with the handed file.
std::vector<std::string> costing_argv(const char* file, int mode);
