// A small plug-in module for the loader and host tests. Built in variants
// (TESTMOD_VARIANT): 0 well-behaved, 1 declines, 2 old version, 3 low id,
// 4 negative id, 5 same id as the well-behaved one. Every call of its entry
// is appended to the file named by TESTMOD_LOG as "name code".
#include "document/plugin_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
        switch (msg) {
        case 0x400001:  // edit
            note_text("edit");
            return 0;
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
