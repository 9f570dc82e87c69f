// A small plug-in module for the loader and host tests. Built in variants
// (TESTMOD_VARIANT): 0 well-behaved, 1 declines, 2 old version, 3 low id,
// 4 negative id, 5 same id as the well-behaved one, 6 the id of the built-in
// placed-EPS module, 7 an id that always counts as available, 8 another id
// under the well-behaved one's name, 9 the id named by TESTMOD_ID. Every
// call of its entry is appended to the file named by TESTMOD_LOG as
// "name code".
#include "core/progress.h"
#include "document/plugin_api.h"
#include "document/plugobj.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#ifndef TESTMOD_VARIANT
#define TESTMOD_VARIANT 0
#endif
#ifndef TESTMOD_NAME
#define TESTMOD_NAME "Testmodul"
#endif

namespace {

PluginHostFn host = nullptr;
void note_text(const char* what)
{
    const char* log = std::getenv("TESTMOD_LOG");
    if (!log) return;
    if (FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%s %s\n", TESTMOD_NAME, what);
        std::fclose(f);
    }
}

void note(int32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", code);
    note_text(text);
}

int16_t menu_item = 0;
int16_t work_item = 0;

// The program's menu message record.
struct MenuRec {
    int32_t tag, size;
    DocContext* doc;
    int32_t zero;
    void* win;
    int16_t command;
};

// A long piece of the module's work, as a module does it: its own progress
// window (with its cancel button) open while it works, the window updated
// and the program's events run between its steps. It works for as long as
// the file named by TESTMOD_WORK is there (a test ends it by removing the
// file), or until the window's cancel.
void long_work()
{
    static ProgressWindow progress{};
    std::snprintf(progress.title, sizeof progress.title, "%s", "Langer Auftrag");
    std::snprintf(progress.text, sizeof progress.text, "%s", TESTMOD_NAME);
    if (host(0x609, &progress, reinterpret_cast<void*>(1)) != 0) {
        note_text("work refused");
        return;
    }
    note_text("work begun");
    const char* until = std::getenv("TESTMOD_WORK");
    bool cancelled = false;
    for (int step = 0; until && access(until, F_OK) == 0; ++step) {
        progress.percent = step % 101;
        if (host(0x60B, &progress, nullptr) == 0) {
            cancelled = true;
            break;
        }
        host(0x508, nullptr, nullptr);
        const timespec pause{0, 5000000};
        nanosleep(&pause, nullptr);
    }
    host(0x60A, &progress, nullptr);
    note_text(cancelled ? "work cancelled" : "work ended");
}

// The module's menu items: "Testobjekt..." at the end of "Manipulieren",
// whose command creates a plug-in object of the module, and "Langer
// Auftrag" at the end of "Bearbeiten", whose command works a while
// (long_work).
int32_t on_menu(uint32_t msg, MenuRec* m)
{
    if (msg == 0x20000001 && !menu_item) {
        HostMenuRec r{HOSTREC_MENU, sizeof(HostMenuRec), 3, 0, "Testobjekt...", 0, 0, nullptr, 0};
        if (host(0x301, nullptr, &r) == 0) menu_item = r.item;
        HostMenuRec w{HOSTREC_MENU, sizeof(HostMenuRec), 2, 0, "Langer Auftrag", 0, 0, nullptr, 0};
        if (host(0x301, nullptr, &w) == 0) work_item = w.item;
        char text[32];
        std::snprintf(text, sizeof text, "menu %d", menu_item);
        note_text(text);
        return 0;
    }
    if (msg == 0x20000002 && m->doc && m->win && menu_item) {
        for (int16_t item : {menu_item, work_item}) {
            HostMenuRec r{HOSTREC_MENU, sizeof(HostMenuRec), item, 0, nullptr, 1, 0, nullptr, 0};
            host(0x303, m->win, &r);
        }
        return 0;
    }
    if (msg == 0x20000003 && work_item && m->command == work_item && m->doc) {
        long_work();
        return 1;
    }
    if (msg == 0x20000003 && menu_item && m->command == menu_item && m->doc) {
        HostPlugObjRec rec{HOSTREC_PLUGOBJ, sizeof(HostPlugObjRec), m->doc, nullptr, 0x12340001, 0, 1, 0, 0, nullptr};
        host(0x1201, &rec, nullptr);
        note_text(rec.obj ? "created" : "not created");
        // The bitmap services answer a module in the running program.
        char filter[152] = "";
        note_text(host(0xF0F, filter, nullptr) == 0 && std::strncmp(filter, "TIFF-Files", 10) == 0 ? "filter"
                                                                                                 : "no filter");
        return 1;
    }
    return 0;
}

int32_t load(PluginInfo* info)
{
    std::snprintf(info->name, sizeof info->name, "%s", TESTMOD_NAME);
    info->version = 0x123 + 0x600;
    info->id = 0x12340001;
    info->message_mask = 0x20400000;  // menu and plug-in objects
    info->priority = 5;
    switch (TESTMOD_VARIANT) {
    case 1:
        return 0;
    case 2:
        info->version = 0x5FF;
        break;
    case 3:
        info->id = 0x0FFFFFFF;
        break;
    case 4:
        info->id = static_cast<int32_t>(0x80000000u);
        break;
    case 6:
        info->id = 0x1100000E;
        break;
    case 7:
        info->id = 0x11000001;
        break;
    case 8:
        info->id = 0x12340002;
        break;
    case 9:
        if (const char* id = std::getenv("TESTMOD_ID")) info->id = static_cast<int32_t>(std::strtoul(id, nullptr, 0));
        break;
    default:
        break;
    }
    return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t plugin_entry(int32_t code, void* a, void* b)
{
    if (code != PLUGIN_MESSAGE) note(code);
    if (code == PLUGIN_LOAD) {
        host = reinterpret_cast<PluginHostFn>(a);
        return load(static_cast<PluginInfo*>(b));
    }
    if (code == PLUGIN_MESSAGE) {
        const auto msg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a));
        if (msg == 0x20000004 || msg == 0x20000005) {  // module undo / redo: read back our word
            struct ObjRec {
                int32_t tag, size;
                DocContext* doc;
                DocObject* obj;
            };
            int32_t word = 0;
            HostUndoRec rec{HOSTREC_UNDO, sizeof(HostUndoRec), static_cast<ObjRec*>(b)->doc, nullptr, &word, 0, 4, 0};
            if (host(0xB0E, &rec, nullptr) == 4) note(word);
            return 1;
        }
        if ((msg & 0xF0000000u) == 0x20000000u && TESTMOD_VARIANT == 0) return on_menu(msg, static_cast<MenuRec*>(b));
        switch (msg) {
        case 0x400001: {  // edit: through the host's placement dialog
            note_text("edit");
            struct ObjRec {
                int32_t tag, size;
                DocContext* doc;
                DocObject* obj;
            };
            auto* o = static_cast<ObjRec*>(b);
            HostPlugObjRec rec{HOSTREC_PLUGOBJ, sizeof(HostPlugObjRec), o->doc, o->obj, 0x12340001, 0, 1, 0, 0,
                               nullptr};
            return host(0x1202, &rec, nullptr) == 0 ? 0 : 1;
        }
        case 0x400007: {  // a file chosen in the placement dialog: its extent
            auto* rec = static_cast<PlugObjFileRec*>(b);
            note_text("file");
            if (std::strstr(rec->path, "kaputt")) return 1;
            rec->left = 0, rec->right = 40, rec->bottom = 0, rec->top = 25;
            return 0;
        }
        case 0x40000A:  // the length of the type name
            *static_cast<int32_t*>(b) = static_cast<int32_t>(std::strlen("Testobjekt"));
            return 0;
        case 0x40000B:
            std::strcpy(static_cast<char*>(b), "Testobjekt");
            return 0;
        case 0x40000C:  // the placement dialog offers a file
            return std::getenv("TESTMOD_OFFER_FILE") ? 1 : 0;
        case 0x400003:  // draw
            note_text("draw");
            return 1;
        default:
            break;
        }
    }
    return 0;
}

// Calls the host with one request, for the tests (the host pointer the
// module received on loading).
extern "C" __attribute__((visibility("default"))) int32_t testmod_call(int32_t request, void* p, void* q)
{
    return host ? host(request, p, q) : -100;
}
