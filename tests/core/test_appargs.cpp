// The start's arguments and the documents a later start hands over.
#include "core/appargs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what processing the arguments asked for. Each opened document
// gets a window of its own; names listed in `fail` do not open.
struct Recorder {
    // One entry for each callback in the order they came: "open P", "open-failed P" or "plugin N
    // [text] doc P".
    std::vector<std::string> calls;
    std::vector<std::string> fail;
    std::vector<int> windows;  // storage whose addresses serve as windows

    // Sized once and not changed afterwards, as growing would move the storage and invalidate the
    // window addresses already handed out. It allows for 16 recorded calls.
    Recorder() { windows.resize(16); }

    // The callbacks hold a pointer to this recorder, which must outlive them.
    AppArgsActions actions()
    {
        AppArgsActions a;
        a.open_document = [this](const std::string& path) -> DocWindow* {
            // Taken before the entry is added, so windows[n] and calls[n] belong together.
            size_t n = calls.size();
            for (const std::string& f : fail)
                if (path == f) {
                    calls.push_back("open-failed " + path);
                    return nullptr;
                }
            calls.push_back("open " + path);
            return reinterpret_cast<DocWindow*>(&windows[n]);
        };
        a.send_plugin_args = [this](int id, const std::string& text, DocWindow* doc) {
            // Stays "none" for a null window, which matches no slot.
            std::string who = "none";
            for (size_t i = 0; i < windows.size(); ++i)
                if (doc == reinterpret_cast<DocWindow*>(&windows[i])) who = calls[i].substr(5);
            calls.push_back("plugin " + std::to_string(id) + " [" + text + "] doc " + who);
        };
        return a;
    }
};

}  // namespace

TEST(AppArgs, GroupsDocumentsAndSplash)
{
    // The splash is wanted only in the rows where nothing is opened or sent, which includes the
    // print flag even with a document given. For the trailing blank, each argument of a group is
    // followed by one: "a " and "" become "a" with three blanks, and removing one leaves two.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool print;
        std::vector<std::string> calls;
        bool splash;
    } cases[] = {
        {"no arguments", {}, false, {}, true},
        {"print flag", {"x.mor"}, true, {}, true},
        {"a name after a group belongs to the group",
         {"/PLUGID=7", "a", "b", "/PLUGID=9", "c", "doc.mor"},
         false,
         {"plugin 7 [a b] doc none", "plugin 9 [c doc.mor] doc none"},
         false},
        {"a document before a group is the group's window",
         {"x.mor", "/PLUGID=3", "y"},
         false,
         {"open /w/x.mor", "plugin 3 [y] doc /w/x.mor"},
         false},
        {"only .MOR opens at start, in any case",
         {"a.mox", "B.MOR", "c.Mor", "d.morx", "e", "mor", "/abs/f.mor"},
         false,
         {"open /w/B.MOR", "open /w/c.Mor", "open /abs/f.mor"},
         false},
        {"an empty group and a group without id",
         {"/PLUGID=", "/PLUGID=12abc"},
         false,
         {"plugin 0 [] doc none", "plugin 12 [] doc none"},
         false},
        {"only one trailing blank is removed", {"/PLUGID=5", "a ", ""}, false, {"plugin 5 [a  ] doc none"}, false},
        {"the marker anywhere in an argument", {"x/PLUGID=4", "q"}, false, {"plugin 4 [q] doc none"}, false},
        {"paths with blanks stay whole",
         {"Meine Schilder/Bäckerei Müller.mor", "/PLUGID=2", "zwei Wörter"},
         false,
         {"open /w/Meine Schilder/Bäckerei Müller.mor",
          "plugin 2 [zwei Wörter] doc /w/Meine Schilder/Bäckerei Müller.mor"},
         false},
    };
    for (const Case& c : cases) {
        Recorder r;
        // "/w" is the directory that relative names are joined to; "/abs/f.mor" stays as it is.
        bool splash = app_process_args(c.args, c.print, "/w", r.actions());
        EXPECT_EQ(splash, c.splash) << c.what;
        EXPECT_EQ(r.calls, c.calls) << c.what;
    }
}

TEST(AppArgs, GroupKeepsTheLastDocumentThatOpened)
{
    Recorder r;
    // The failing name is the full path, since open_document gets it already joined to "/w".
    r.fail = {"/w/b.mor"};
    app_process_args({"a.mor", "b.mor", "/PLUGID=1", "t"}, false, "/w", r.actions());
    // The failed b.mor does not clear the window of a.mor, so the group still goes to that
    // document.
    std::vector<std::string> want = {"open /w/a.mor", "open-failed /w/b.mor", "plugin 1 [t] doc /w/a.mor"};
    EXPECT_EQ(r.calls, want);
}

TEST(AppArgs, PlugIdReadsLikeAtoiWithoutOverflow)
{
    // Leading blanks are skipped, reading stops at the first character that is no digit, and no
    // digits give 0. The marker's case matters, the first of two markers counts, and numbers too
    // large stop at the limits of int.
    struct Case {
        const char* arg;
        int id;
    } cases[] = {
        {"/PLUGID=7", 7},
        {"/PLUGID=  42x", 42},
        {"/PLUGID=-3", -3},
        {"/PLUGID=", 0},
        {"/PLUGID=abc", 0},
        {"/plugid=5", 0},
        {"/PLUGID=99999999999", 2147483647},
        {"/PLUGID=-99999999999", -2147483647 - 1},
        {"x/PLUGID=8/PLUGID=9", 8},
    };
    for (const Case& c : cases) EXPECT_EQ(app_plugid_of(c.arg), c.id) << c.arg;
}

TEST(AppArgs, HandedOverDocuments)
{
    // The extension is looked for in any case but only in the last part of the path, and the
    // result keeps its spelling. ".MOR" is tried first: "/x/a.mox.mor" stays whole, while trying
    // ".MOX" first would cut it to "/x/a.mox". An argument without either extension adds nothing
    // to the list.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> docs;
    } cases[] = {
        {"nothing", {}, {}},
        {"plain document", {"/home/u/a.mor"}, {"/home/u/a.mor"}},
        {"relative to the sender's directory", {"sub/b.MOX"}, {"/home/u/sub/b.MOX"}},
        {"quotes and blanks around", {" \"\"/x/Schild mit Blanks.mor\"\""}, {"/x/Schild mit Blanks.mor"}},
        {"cut right after the extension", {"/x/a.mor.bak", "/x/b.morgen"}, {"/x/a.mor", "/x/b.mor"}},
        {".MOR before .MOX", {"/x/a.mox.mor"}, {"/x/a.mox.mor"}},
        {".MOX when there is no .MOR", {"/x/a.mox.txt"}, {"/x/a.mox"}},
        {"no extension opens nothing", {"/PLUGID=3", "/x/readme.txt", ""}, {}},
        {"a directory with the extension is no document",
         {"/x/alt.mor/plan.txt", "/x/alt.mor/plan.mox"},
         {"/x/alt.mor/plan.mox"}},
        {"every argument counts", {"a.mor", "b.mor"}, {"/home/u/a.mor", "/home/u/b.mor"}},
    };
    for (const Case& c : cases) EXPECT_EQ(app_instance_documents("/home/u", c.args), c.docs) << c.what;
}

TEST(AppArgs, AbsolutePath)
{
    // The base's trailing slash is not doubled and a leading "./" is dropped.
    EXPECT_EQ(app_absolute_path("/a/b/", "./c.mor"), "/a/b/c.mor");
    EXPECT_EQ(app_absolute_path("/", "c.mor"), "/c.mor");
    EXPECT_EQ(app_absolute_path("/a", "/z/c.mor"), "/z/c.mor");
    // Without a base the name stays relative.
    EXPECT_EQ(app_absolute_path("", "c.mor"), "c.mor");
}
