// The program's resources as the toolkit reads them: the resource texts
// compiled into the program (resources/*.res, format in resources/README.md)
// and an optional language pack that replaces texts by id.
#pragma once

#include "platform/toolkit/xvt.h"

#include <string>
#include <vector>

struct ResControl {
    WIN_TYPE kind;
    int id;
    std::string text;  // Windows-1252
    int x, y, w, h;    // dialog units
    long flags;
};

struct ResDialog {
    int id = 0;
    WIN_TYPE kind = WD_MODAL;
    std::string title;
    int x = 0, y = 0, w = 0, h = 0;  // dialog units; x or y -1: centred on the screen
    std::vector<ResControl> controls;
};

struct ResMenuNode {
    MENU_TAG tag = 0;
    std::string text;
    short mkey = 0;
    bool enabled = true, checked = false, checkable = false, separator = false;
    bool submenu = false;  // the entry opens a submenu (`children`), even an empty one
    std::vector<ResMenuNode> children;
};

// Menu trees both ways: the toolkit's MENU_ITEM arrays (ended by an item
// with neither tag, text nor separator) and the node trees that resources,
// windows and the program's menu editing hold. res_menu_items answers an
// array to free with xvt_res_free_menu_tree, or null when memory fails.
std::vector<ResMenuNode> res_menu_nodes(const MENU_ITEM* items);
MENU_ITEM* res_menu_items(const std::vector<ResMenuNode>& nodes);

struct ResAccel {
    int key;  // character (upper case) or K_ code
    bool shift, control, alt;
    MENU_TAG tag;
};

// Dialog units follow the font of the dialogs, as on the original
// platform: across, a unit is a quarter of the letters' average width;
// down, an eighth of a line's height (the display's base units, pixels).
struct ResDialogUnits {
    int cx = 6, cy = 12;  // 1.5 pixels a unit each way
    short x(int du) const { return (short)(du * cx / 4); }
    short y(int du) const { return (short)(du * cy / 8); }
};

// One resource file compiled into a program (resources/embed.cmake).
struct XvtResFile {
    const char* name;
    const unsigned char* data;
    size_t size;
};
// Makes the toolkit read these resource files in place of the program's
// own, for a second program built on the same library (the font
// converter); null puts the program's own back. What was loaded before is
// forgotten, a language pack included.
void res_use_files(const XvtResFile* files, size_t count);

// Parses a resource text into the tables; a later definition of an id
// replaces an earlier one. Returns false (with a line number in err) when
// the text is malformed; what came before the fault is kept.
bool res_parse(const std::string& utf8_text, const char* source, std::string& err);
// Loads the built-in resources once.
void res_ensure_loaded();
void res_reset();

const ResDialog* res_find_dialog(int id);
// The numbers of every dialog of the program's resources, ascending.
std::vector<int> res_dialog_ids();
const std::vector<ResMenuNode>* res_find_menu(int id);
const std::string* res_find_string(int id);
// The program's own text of a string, whatever a language pack replaced.
const std::string* res_find_base_string(int id);
const std::vector<ResAccel>& res_accels();
// Images: bitmaps, icons and cursors are numbered each on their own (an
// icon and a cursor may share a number), as PNG files compiled in.
enum ResImageKind { RES_BITMAP = 0, RES_ICON = 1, RES_CURSOR = 2 };
struct ResImage {
    std::string file;          // name of the compiled-in file
    int hot_x = 0, hot_y = 0;  // a cursor's hot spot in its picture
};
// The entry of an image resource, null when there is none.
const ResImage* res_find_image_entry(ResImageKind kind, int id);
// The bytes of the image's file, null when there is none.
const std::string* res_find_image(ResImageKind kind, int id);
// A compiled-in file by name.
const std::string* res_find_file(const std::string& name);
