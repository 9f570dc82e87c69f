// The plug-in manager with real module libraries built beside the tests:
// acceptance and refusal by answer, version and id, the id conflict note,
// modules in places others can change (none of their code may run), the
// module list lines, the host dispatcher's checks, the module undo record
// and the temporary-file requests.
#include "../../document/docedit_fixture.h"
#include "../../support/files.h"

#include "core/ini.h"
#include "core/tempfile.h"
#include "document/moddata.h"
#include "document/plugin.h"
#include "document/select.h"
#include "platform/toolkit/headless.h"

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace docedit_test;
namespace fs = std::filesystem;

namespace {

constexpr int32_t GOOD_ID = 0x12340001;

class PluginTest : public DocFixture {
  protected:
    std::string scratch, log;

    void SetUp() override
    {
        DocFixture::SetUp();
        undo_create(&doc);
        scratch = test_files::make_scratch_dir("plugin");
        ASSERT_FALSE(scratch.empty());
        log = scratch + "/entry.log";
        setenv("TESTMOD_LOG", log.c_str(), 1);
        ASSERT_EQ(plugin_init(0), 0);
    }

    void TearDown() override
    {
        plugin_exit();
        unsetenv("TESTMOD_LOG");
        test_files::remove_scratch_dir(scratch);
        DocFixture::TearDown();
    }

    // A directory of the scratch area with copies of the modules.
    std::string dir_with(const std::string& name, const std::vector<const char*>& modules, mode_t mode = 0700)
    {
        std::string dir = scratch + "/" + name;
        fs::create_directories(dir);
        for (const char* m : modules)
            fs::copy_file(m, dir + "/" + fs::path(m).filename().string(), fs::copy_options::overwrite_existing);
        chmod(dir.c_str(), mode);
        return dir;
    }

    std::vector<std::string> entry_log() const
    {
        std::vector<std::string> lines;
        std::ifstream f(log);
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        return lines;
    }

    // The module's own request function (the host it was handed).
    using CallFn = int32_t (*)(int32_t, void*, void*);
    CallFn module_call(const std::string& dir)
    {
        std::string path = dir + "/testmod_good.so";
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!h) return nullptr;
        auto fn = reinterpret_cast<CallFn>(dlsym(h, "testmod_call"));
        dlclose(h);
        return fn;
    }
};

TEST_F(PluginTest, OnlyAWellBehavedModuleIsAcceptedAndRefusedOnesAreToldToUnload)
{
    std::string dir = dir_with("mods", {TESTMOD_good, TESTMOD_decline, TESTMOD_old, TESTMOD_lowid, TESTMOD_negid});
    EXPECT_EQ(plugin_load_dirs({dir}, 0), 1);
    ASSERT_NE(plugin_find(GOOD_ID), nullptr);
    EXPECT_STREQ(plugin_find(GOOD_ID)->name, "Testmodul");
    EXPECT_NE(plugin_find_subscription(GOOD_ID), nullptr);
    EXPECT_EQ(plugin_find(0x0FFFFFFF), nullptr);
    EXPECT_EQ(plugin_find(static_cast<int32_t>(0x80000000u)), nullptr);
    // Files in name order; each refused module hears code 2 right after
    // its answer, before its library goes.
    const std::vector<std::string> expected = {"Ablehner 1", "Niedrig 1",  "Niedrig 2",  "Negativ 1",
                                               "Negativ 2",  "Altmodul 1", "Altmodul 2", "Testmodul 1"};
    std::vector<std::string> got = entry_log();
    // A module that declines is told to unload too.
    EXPECT_EQ(got.size(), expected.size() + 1);
    for (const std::string& line : expected) EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << line;
    EXPECT_NE(std::find(got.begin(), got.end(), "Ablehner 2"), got.end());
    EXPECT_TRUE(plugin_is_available(GOOD_ID));
    EXPECT_TRUE(plugin_is_available(0x11000004));
    EXPECT_FALSE(plugin_is_available(0x12340002));
    plugin_exit();
    EXPECT_EQ(entry_log().back(), "Testmodul 2");
}

TEST_F(PluginTest, TheSecondModuleWithAnIdIsRefusedWithANoteNamingFileAndModule)
{
    std::string a = dir_with("a", {TESTMOD_good});
    std::string b = dir_with("b", {TESTMOD_dup});
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    EXPECT_EQ(plugin_load_dirs({a, b}, 0), 1);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_NE(xvt_headless_shown()[0].text.find("WIN_PLUG: id-conflict 305397761: 'testmod_dup.so' 'Doppelt'"),
              std::string::npos)
        << xvt_headless_shown()[0].text;
    EXPECT_STREQ(plugin_find(GOOD_ID)->name, "Testmodul");
    const std::vector<std::string> log_lines = entry_log();
    EXPECT_EQ(log_lines.back(), "Doppelt 2");
}

// What a module declares must be free: the id of a built-in module (which
// entered itself before the libraries load), an id that always counts as
// available, a name another module goes by. The module is refused with a
// note naming it and what it claimed, and told to unload.
TEST_F(PluginTest, AModuleCannotClaimWhatIsTakenAlready)
{
    BusSubscriber* eps = bus_subscribe([](uint32_t, void*, intptr_t) { return 0; }, MSG_CLASS_MENU, 0, 0);
    ASSERT_EQ(plugin_register_builtin(eps, 0x1100000E, 1), 0);
    ASSERT_EQ(plugin_load_dirs({dir_with("first", {TESTMOD_good})}, 0), 1);
    struct Case {
        const char* module;
        const char* note;
        const char* name;
    };
    const Case cases[] = {
        {TESTMOD_epsid, "WIN_PLUG: id-conflict 285212686: 'testmod_epsid.so' 'EPS-Dieb'", "EPS-Dieb"},
        {TESTMOD_gradid, "WIN_PLUG: id-conflict 285212673: 'testmod_gradid.so' 'Verlauf-Dieb'", "Verlauf-Dieb"},
        {TESTMOD_samename, "WIN_PLUG: name-conflict 'Testmodul': 'testmod_samename.so'", "Testmodul"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        xvt_headless_clear_shown();
        EXPECT_EQ(plugin_load_dirs({dir_with("claim" + std::to_string(++n), {c.module})}, 0), 0);
        ASSERT_EQ(xvt_headless_shown().size(), 1u);
        EXPECT_NE(xvt_headless_shown()[0].text.find(c.note), std::string::npos) << xvt_headless_shown()[0].text;
        EXPECT_EQ(entry_log().back(), std::string(c.name) + " 2") << "told to unload";
    }
    const PluginModule* m = plugin_find(0x1100000E);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->library, nullptr) << "the built-in module still answers for its objects";
    EXPECT_EQ(plugin_find(0x11000001), nullptr);
    EXPECT_EQ(plugin_find(0x12340002), nullptr);
    EXPECT_EQ(plugin_list_lines().size(), 2u);
    // A built-in module cannot enter itself under a taken id either.
    EXPECT_EQ(plugin_register_builtin(nullptr, GOOD_ID, 1), -1);
    EXPECT_NE(plugin_find(GOOD_ID)->library, nullptr);
}

TEST_F(PluginTest, ModulesOthersCouldChangeAreSkippedWithoutRunningTheirCode)
{
    struct Case {
        const char* name;
        std::function<std::string()> make;
    };
    const Case cases[] = {
        {"directory writable by others", [&] { return dir_with("open", {TESTMOD_good}, 0707); }},
        {"group-writable file",
         [&] {
             std::string d = dir_with("groupfile", {TESTMOD_good});
             chmod((d + "/testmod_good.so").c_str(), 0775);
             return d;
         }},
        {"link into an open directory",
         [&] {
             std::string open = dir_with("open2", {TESTMOD_good}, 0777);
             std::string d = dir_with("linked", {});
             fs::create_symlink(open + "/testmod_good.so", d + "/testmod_good.so");
             return d;
         }},
        {"directory link into an open directory",
         [&] {
             std::string open = dir_with("open3", {TESTMOD_good}, 0777);
             std::string d = scratch + "/dirlink";
             fs::create_directory_symlink(open, d);
             return d;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plugin_load_dirs({c.make()}, 0), 0);
        EXPECT_EQ(plugin_find(GOOD_ID), nullptr);
        EXPECT_TRUE(entry_log().empty());
    }
}

TEST_F(PluginTest, ModuleListLinesPadNamesAndShowTheVersion)
{
    std::string dir = dir_with("mods", {TESTMOD_good});
    ASSERT_EQ(plugin_load_dirs({dir}, 0), 1);
    ASSERT_EQ(plugin_register_builtin(nullptr, 0x1100000E, 1), 0);
    const std::vector<std::string> lines = plugin_list_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Testmodul  7.2.3");
    EXPECT_EQ(lines[1], "           0.0.1");
    EXPECT_TRUE(plugin_is_available(0x1100000E));
}

TEST_F(PluginTest, TheDispatcherRefusesRequestsOutsideItsRangeAndWrongRecords)
{
    struct Case {
        int32_t request;
        bool with_record;
    };
    HostUndoRec wrong_tag{HOSTREC_PLUGOBJ, sizeof(HostUndoRec), &doc, nullptr, nullptr, 0, 0, 0};
    HostUndoRec wrong_size{HOSTREC_UNDO, sizeof(HostUndoRec) - 4, &doc, nullptr, nullptr, 0, 0, 0};
    EXPECT_EQ(plugin_host(0x1400, nullptr, nullptr), -1);
    EXPECT_EQ(plugin_host(-1, nullptr, nullptr), -1);
    EXPECT_EQ(plugin_host(0x0FF, nullptr, nullptr), -1);
    EXPECT_EQ(plugin_host(0xB04, &wrong_tag, nullptr), -1);
    EXPECT_EQ(plugin_host(0xB04, &wrong_size, nullptr), -1);
    EXPECT_EQ(plugin_host_entry(), &plugin_host);
    int32_t n = -5;
    make(OBJ_FRAME, 1);
    EXPECT_EQ(plugin_host(0xC01, &doc, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(plugin_host(0x61F, reinterpret_cast<void*>(intptr_t{0x11000015}), nullptr), 1);
}

int g_redo_broadcasts = 0;
int count_redo(uint32_t code, void*, intptr_t)
{
    if (code == MENU_MSG_MODULE_REDO) ++g_redo_broadcasts;
    return 0;
}

TEST_F(PluginTest, AModuleUndoRecordIsReadBackByItsModuleAndBroadcastOnceItIsGone)
{
    std::string dir = dir_with("mods", {TESTMOD_good});
    ASSERT_EQ(plugin_load_dirs({dir}, 0), 1);
    CallFn call = module_call(dir);
    ASSERT_NE(call, nullptr);
    std::string action = "Modulschritt";
    int32_t word = 4711;
    HostUndoRec rec{HOSTREC_UNDO, sizeof rec, &doc, nullptr, &word, reinterpret_cast<intptr_t>(action.data()),
                    GOOD_ID,      0};
    EXPECT_EQ(call(0xB0B, &rec, nullptr), 0);
    rec.value = 4;
    EXPECT_EQ(call(0xB0D, &rec, nullptr), 4);
    EXPECT_EQ(call(0xB0C, &rec, nullptr), 0);
    // The entry keeps its own copy of the module's text.
    const char* kept = reinterpret_cast<const char*>(doc.undo->entries[doc.undo->count - 1].action);
    EXPECT_NE(kept, action.data());
    action.assign("xxxxxxxxxxxx");
    EXPECT_STREQ(kept, "Modulschritt");
    undo_undo(&doc);
    EXPECT_EQ(entry_log().back(), "Testmodul 4711");
    // Without the module the redo message goes to everyone.
    plugin_exit();
    ASSERT_EQ(plugin_init(0), 0);
    BusSubscriber* sub = bus_subscribe(count_redo, MSG_CLASS_MENU, 0, 0);
    g_redo_broadcasts = 0;
    undo_redo(&doc);
    EXPECT_EQ(g_redo_broadcasts, 1);
    bus_unsubscribe(sub);
}

TEST_F(PluginTest, TemporaryFilesAreDeletedOnlyInsideThePrivateDirectory)
{
    char path[256] = {};
    int32_t fd = -1;
    ASSERT_EQ(plugin_host(0x908, path, &fd), 0);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(access(path, F_OK), 0);
    EXPECT_EQ(plugin_host(0x909, path, nullptr), 0);
    EXPECT_NE(access(path, F_OK), 0);
    std::string outside = scratch + "/keep.txt";
    test_files::spit(outside, "bleibt");
    const std::string sneaky = std::string(app_dir_table[DIR_TEMP]) + "../" +
                               outside.substr(outside.find_last_of('/', outside.size() - 10) + 1);
    for (const std::string& p : {outside, sneaky, std::string(app_dir_table[DIR_TEMP]) + ".."}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(plugin_host(0x909, const_cast<char*>(p.c_str()), nullptr), -1);
    }
    EXPECT_EQ(test_files::slurp(outside), "bleibt");
}

}  // namespace

namespace {

// Requests of every group the module may use, called through the host
// function the module was handed; groups whose services modules cannot
// reach yet answer -1.
TEST_F(PluginTest, TheModuleReachesEachGroupThroughItsHostFunction)
{
    std::string dir = dir_with("mods", {TESTMOD_good});
    ASSERT_EQ(plugin_load_dirs({dir}, 0), 1);
    CallFn call = module_call(dir);
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(ini_set_file((scratch + "/MORVEK7.INI").c_str()), 0);
    DocObject* a = make(OBJ_FRAME, 1);
    DocObject* b = make(OBJ_TEXT, 2);
    // Group 0: a module data slot on the object.
    const int slot = call(0x001, &a->module_data, reinterpret_cast<void*>(intptr_t{GOOD_ID}));
    EXPECT_GE(slot, 0);
    EXPECT_EQ(call(0x003, a->module_data, reinterpret_cast<void*>(intptr_t{GOOD_ID})), slot);
    // Group 6: a settings value written and read back.
    HostSettingsRec s{HOSTREC_SETTINGS, sizeof s, "Modul", "Wert", "", 42, 0.0};
    EXPECT_EQ(call(0x604, &s, nullptr), 0);
    s.number = 0;
    EXPECT_EQ(call(0x603, &s, nullptr), 0);
    EXPECT_EQ(s.number, 42);
    // Group 7: the selection and the modified mark.
    HostDocumentRec d{HOSTREC_DOCUMENT, sizeof d, &doc, b, 0, nullptr};
    EXPECT_EQ(call(0x702, &d, nullptr), 0);
    EXPECT_EQ(doc.current_object, b);
    EXPECT_EQ(call(0x701, &d, nullptr), 0);
    EXPECT_EQ(doc.selected_count, 0);
    // Group 9: memory, and the module's own subscription by id.
    void* mem = nullptr;
    EXPECT_EQ(call(0x901, &mem, reinterpret_cast<void*>(uintptr_t{64})), 0);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(static_cast<char*>(mem)[63], 0);
    EXPECT_EQ(call(0x903, mem, nullptr), 0);
    void* sub = nullptr;
    EXPECT_EQ(call(0x90A, reinterpret_cast<void*>(intptr_t{GOOD_ID}), &sub), 0);
    EXPECT_EQ(sub, plugin_find_subscription(GOOD_ID));
    // Group 12: walking the object list.
    DocObject* walk = nullptr;
    EXPECT_EQ(call(0xC03, &doc, &walk), 0);
    EXPECT_EQ(walk, a);
    EXPECT_EQ(call(0xC04, &doc, &walk), 0);
    EXPECT_EQ(walk, b);
    DocTextDefaults* defaults = nullptr;
    EXPECT_EQ(call(0xC0C, &doc, &defaults), 0);
    EXPECT_EQ(defaults, &doc.object_defaults);
    // Group 8: the module's new object finished.
    sel_add(&doc, b, 0, 0);
    HostFinishRec finish{HOSTREC_FINISH, sizeof finish, &doc, nullptr, nullptr, FINISH_NO_UNDO, 0, 0};
    EXPECT_EQ(call(0x80B, &finish, nullptr), 0);
    EXPECT_EQ(finish.obj, b);
    sel_clear(&doc, 0);
    // Group 13: attributes of one object.
    int32_t value = -1;
    EXPECT_EQ(call(0xD03, b, &value), 0);
    EXPECT_EQ(value, OBJ_TEXT);
    EXPECT_EQ(call(0xD17, b, &value), 0);
    EXPECT_EQ(value, b->id);
    char name[256] = "";
    a->tail.frame.frame_style = 3;
    a->tail.frame.frame_param = 2;
    EXPECT_EQ(call(0xD13, a, name), 0);
    EXPECT_STREQ(name, "E2");
    ColorSpec colour{};
    a->color = 0xFF0000;
    a->color_spec.name[0] = '\0';
    EXPECT_EQ(call(0xD01, a, &colour), 0);
    EXPECT_NE(colour.name[0], '\0') << "a packed colour gets a name";
    // Group 8: an object by its id; a record of the wrong kind is refused.
    HostObjectRec o{HOSTREC_OBJECT, sizeof o, &doc, nullptr, b->id, {}};
    EXPECT_EQ(call(0x80C, &o, nullptr), 0);
    EXPECT_EQ(o.obj, b);
    o.id = 99999;
    EXPECT_EQ(call(0x80C, &o, nullptr), -1);
    EXPECT_EQ(o.obj, nullptr);
    HostSettingsRec wrong{HOSTREC_SETTINGS, sizeof wrong, "", "", "", 0, 0.0};
    for (int32_t request : {0x80C, 0x811, 0xD0D, 0xD16, 0x104, 0x301, 0x303})
        EXPECT_EQ(call(request, &wrong, &wrong), -1) << std::hex << request;
    // Groups not open to modules yet, and numbers a group does not know.
    for (int32_t request : {0x101, 0x201, 0x302, 0x401, 0x501, 0x801, 0xA01, 0xE01, 0xF02, 0x1001, 0x1101, 0x1301,
                            0x0006, 0x0C0F, 0x0D1F, 0x1204}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(call(request, nullptr, nullptr), -1);
    }
    module_data_free_all(&a->module_data);
    ini_free_file();
}

}  // namespace
