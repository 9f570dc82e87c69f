// The link to the outside costing program ("Kalkyra"): found through the
// settings section "Kalkyra" (a key "major.minor" per installed version
// holding its directory, "Launcher" the program that opens it), it gets
// the document's inventory, or the font list, in a file of the private
// temporary directory and is started with an argument vector, never
// through a shell. The program does not wait for it.
#include "docfile/docinfo.h"

#include "core/bus.h"
#include "core/ini.h"
#include "core/tempfile.h"
#include "document/plugin.h"
#include "platform/os/osfile.h"
#include "platform/os/spawn.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* COSTING_SECTION = "Kalkyra";
constexpr const char* LAUNCHER_KEY = "Launcher";
constexpr int COSTING_VERSIONS = 20;
constexpr int MODE_START = 0, MODE_INVOICE = 1, MODE_PROTOCOL = 2, MODE_FONTS = 3;

bool is_program(const char* path)
{
    struct stat st {};
    const std::string native = os_path_to_native(path);
    return path[0] == '/' && stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0;
}

// A new empty file in the private temporary directory; "" when none can
// be made.
std::string temp_file()
{
    char name[32] = "";
    const int fd = sys_create_temp_file(name);
    if (fd < 0) return std::string();
    close(fd);
    return std::string(app_dir_table[DIR_TEMP]) + name;
}

int start(int mode, const std::string& file)
{
    const DocInfoState* s = docinfo_state();
    if (!s || s->costing_dir[0] != '/' || !is_program(s->launcher)) return -1;
    const std::vector<std::string> argv = costing_argv(file.c_str(), mode);
    return os_spawn(argv, std::string());
}

// Invoice and protocol: every object and the info texts, whatever the
// dialog's type boxes say.
int hand_over_inventory(MsgRecMenu* rec, int mode)
{
    DocInfoState* s = docinfo_state();
    if (!s || !rec || !rec->doc) return -10;
    s->document = rec->doc;
    const int rc = docinfo_collect();
    if (rc != 0) return rc;
    const std::string file = temp_file();
    int result = -20;
    if (!file.empty()) {
        const int32_t keep = s->flags;
        s->flags |= DI_ALL;
        result = docinfo_write_qif(file.c_str());
        s->flags = keep;
        if (result == 0) start(mode, file);
    }
    docinfo_free_entries();
    return result;
}

}  // namespace

std::vector<std::string> costing_argv(const char* file, int mode)
{
    const DocInfoState* s = docinfo_state();
    if (!s) return {};
    const std::string dir = s->costing_dir;
    std::vector<std::string> argv = {s->launcher, "/wrkgrp", dir + "/kalkyra.mdw", dir + "/kalkyra.mde", "/cmd"};
    if (mode != MODE_START) {
        argv.push_back(file ? file : "");
        argv.push_back("/" + std::to_string(mode));
    }
    return argv;
}

int costing_find_app()
{
    DocInfoState* s = docinfo_state();
    if (!s || !ini_get_file()) return 0;
    // Longer values than the fields hold are not cut: they find nothing;
    // nor does a relative directory, which would be taken from wherever
    // the program happens to run.
    char dir[1024] = "";
    bool found = false;
    for (int i = 0; i < COSTING_VERSIONS && !found; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "%d.%d", s->costing_major, s->costing_minor + i);
        found = ini_read_string(COSTING_SECTION, key, dir, sizeof dir, "") == 0 && dir[0] == '/' &&
                std::strlen(dir) < sizeof s->costing_dir;
    }
    if (!found) return 0;
    s->costing_key_found = 1;
    const std::string mde = std::string(dir) + "/kalkyra.mde";
    if (!os_file_exists(mde.c_str())) return 0;
    std::memcpy(s->costing_dir, dir, std::strlen(dir) + 1);  // shorter than the field
    char launcher[1024] = "";
    if (ini_read_string(COSTING_SECTION, LAUNCHER_KEY, launcher, sizeof launcher, "") != 0 ||
        std::strlen(launcher) >= sizeof s->launcher || !is_program(launcher))
        return 0;
    std::memcpy(s->launcher, launcher, std::strlen(launcher) + 1);
    return 1;
}

int costing_invoice(MsgRecMenu* rec)
{
    return hand_over_inventory(rec, MODE_INVOICE);
}

int costing_protocol(MsgRecMenu* rec)
{
    return hand_over_inventory(rec, MODE_PROTOCOL);
}

int costing_font_list(MsgRecMenu* rec)
{
    if (!docinfo_state() || !rec || !rec->doc) return -10;
    const std::string file = temp_file();
    if (file.empty()) return -20;
    // Font list 0 through the host, as a module would ask for it.
    PluginHostFn host = plugin_host_entry();
    if (!host || host(0x619, const_cast<char*>(file.c_str()), nullptr) != 0) return -20;
    start(MODE_FONTS, file);
    return 0;
}

int costing_start(MsgRecMenu* rec)
{
    if (!docinfo_state() || !rec || !rec->doc) return -10;
    start(MODE_START, std::string());
    return 0;
}
