// The external programs menu: up to eight outside programs in the popup
// "Hilfsmittel", edited in dialog 1003 and kept in the settings
// ("Startapp_*" keys of the main section). A program is started with an
// argument vector (its parameters split by shell quoting rules, nothing
// expanded), never through a shell. The "windowed" flag is kept and shown
// but means nothing on Linux. User-interface thread only.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>
#include <string>
#include <vector>

struct DocContext;
struct MsgRecMenu;

constexpr int STARTAPP_MAX = 8;

struct StartAppEntry {
    MENU_TAG menu_id;     // the item built last, 0 for none
    char menu_text[30];   // item title and list row
    char command[128];    // full path of the program file, no arguments
    char params[128];     // the arguments ("@BMP": the bitmap object's name)
    char start_dir[128];  // working directory of the start, empty for none
    int16_t ask_params;   // "Nach Parametern fragen"
    int16_t save_first;   // "Dokument vorher speichern"
    int16_t windowed;     // "Aufgerufenes Programm im Fenstermodus" (no effect here)
};

// Module start: subscribes to the menu messages and reads the settings;
// 0, -10 out of memory. Module end; 0.
int startapp_init();
int startapp_exit();
int startapp_load();
int startapp_save();
int startapp_count();
StartAppEntry* startapp_entry(int index);
// The program items of the popup, built or removed in the record's window
// (the task window without a context).
void startapp_menu_build(MsgRecMenu* rec);
void startapp_menu_remove(MsgRecMenu* rec, int old_count);
// The dialog "Programm starten" (1003): 1 when confirmed.
int startapp_edit(MsgRecMenu* rec);
// Starts program index for the window whose command it is: 0; -1 no
// bitmap object for "@BMP", -2 not saved, -3 prompt cancelled, -4 start
// directory missing, -5 no such program, -6 unbalanced quotes in the
// parameters, -7 the program could not be started, -8 the command is not
// an absolute path to an executable file (as the dialog checks it).
int startapp_launch(int index);
// Replaces the first "@BMP" (case-sensitive) within the arguments by the
// name of the current bitmap object, as one whole argument's part (a name
// beginning with "-" at the start of an argument as "./-name", never an
// option): 0, or -1 without a bitmap object.
int startapp_subst_bmp(DocContext* doc, std::vector<std::string>* args);
// 0, or the field in error (112 not an executable file, 111 no menu
// text, 114 start directory missing), with a beep.
int startapp_validate(const StartAppEntry* entry);
int startapp_browse_program(std::string* path);
int startapp_browse_dir(std::string* dir);
// For tests: the window whose command starts a program.
void startapp_set_launch_context(DocContext* doc);
