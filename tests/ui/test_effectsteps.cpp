// Every effect of the "Manipulieren" menu (and the outline conversion of
// the Edit menu) in the running program on the bundled sample, chosen
// from the menu on a group, a text and a shape: undo, redo, undo, redo,
// save and reopen. After each undo the stored document is the start's
// byte for byte, after each redo what the effect made, and the reopened
// document holds every object. A group's contour as an object lies at its
// distance around the group.
#include "app/app.h"
#include "core/ini.h"
#include "docfile/docfile.h"
#include "document/object.h"
#include "document/select.h"
#include "document/undo.h"
#include "platform/toolkit/headless.h"
#include "samplegen/docsample.h"
#include "tests/support/env_var.h"
#include "tests/support/files.h"
#include "ui/doccontext.h"
#include "ui/docopen.h"
#include "ui/docwin.h"
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The sample's objects by their ids.
enum : int32_t {
    SIGN_FRAME = 100,
    TITLE = 101,
    LINES = 102,
    STAR = 103,
    PLATE = 104,  // the group of the plate's frame and its text
};

using Bytes = std::vector<uint8_t>;
using Step = std::function<void(WINDOW dlg)>;

// The document as saving writes it; the modified mark stays as it was.
Bytes stored(DocContext* d)
{
    const uint32_t flags = d->doc_flags;
    const int fd = memfd_create("stored", MFD_CLOEXEC);
    Bytes out;
    if (fd < 0) return out;
    if (doc_write_fd(fd, d, DOC_WRITE_SAVE, DOC_MODE_CURRENT) == 1) {
        const off_t size = lseek(fd, 0, SEEK_END);
        out.resize(size_t(size));
        if (pread(fd, out.data(), out.size(), 0) != ssize_t(size)) out.clear();
    }
    close(fd);
    d->doc_flags = flags;
    return out;
}

class EffectSteps : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek-effects-XXXXXX";
        root_ = mkdtemp(tmpl.data());
        // The program's own folders in the test's.
        const std::pair<const char*, const char*> folders[] = {{"config", "XDG_CONFIG_HOME"},
                                                               {"data", "XDG_DATA_HOME"},
                                                               {"run", "XDG_RUNTIME_DIR"},
                                                               {"cache", "XDG_CACHE_HOME"}};
        for (const auto& f : folders) {
            const std::string path = root_ + "/" + f.first;
            mkdir(path.c_str(), 0700);
            env_.push_back(std::make_unique<EnvVar>(f.second, path.c_str()));
        }
        sample_ = test_files::slurp(std::string(MORVEK_SOURCE_DIR) + "/data/samples/" + DOC_SAMPLE_NAME);
        xvt_headless_open(1600, 1000);
        std::string first = root_ + "/start.mor";
        test_files::spit(first, sample_);
        char arg0[] = "morvek7";
        char* argv[] = {arg0, first.data(), nullptr};
        ASSERT_EQ(app_main(2, argv), 0);
        task_ = (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW);
        ASSERT_NE(doc_current, nullptr);
        shut(doc_current);
    }
    void TearDown() override
    {
        while (doc_list_head) shut(doc_list_head);
        xvt_headless_close_box(task_);
        xvt_headless_close();
        env_.clear();
        const std::string cmd = "rm -rf '" + root_ + "'";
        if (std::system(cmd.c_str()) != 0) {}
    }
    // A fresh copy of the sample, opened in a window of its own.
    DocContext* open_copy(const std::string& name)
    {
        const std::string path = root_ + "/" + name + ".mor";
        test_files::spit(path, sample_);
        return open(path);
    }
    static DocContext* open(const std::string& path)
    {
        FILE_SPEC fs{};
        xvt_fsys_convert_str_to_fspec(path.c_str(), &fs);
        docwin_open_by_name(&fs);
        xvt_app_process_pending_events();
        return doc_current;
    }
    // A window closed without the question whether to save.
    static void shut(DocContext* d)
    {
        d->doc_flags &= ~uint32_t(DOC_MODIFIED);
        if (d->window)
            xvt_vobj_destroy(d->window);
        else
            docwin_destroy(d);
        xvt_app_process_pending_events();
    }
    static void select(DocContext* d, const std::vector<int32_t>& ids)
    {
        sel_clear(d, 0);
        for (size_t i = 0; i < ids.size(); ++i) sel_add(d, obj_find(d, ids[i]), i == 0 ? 1 : 0, 0);
    }
    static void command(DocContext* d, MENU_TAG tag)
    {
        xvt_headless_focus(d->window);
        menu_command(d->window, tag, false, false);
        xvt_app_process_pending_events();
    }

    // The case's command on a fresh sample, then undo, redo, undo, redo,
    // save and reopen.
    void run_case(const struct Case& k);

    std::vector<std::unique_ptr<EnvVar>> env_;
    std::string root_, sample_;
    WINDOW task_ = NULL_WIN;
};

struct Case {
    const char* what;
    MENU_TAG tag;
    std::vector<int32_t> targets;  // the selection, the current object first
    std::vector<Step> steps;       // the dialogs' steps; a dialog without one takes its default button
};

void EffectSteps::run_case(const Case& k)
{
    DocContext* d = open_copy("case");
    ASSERT_NE(d, nullptr);
    select(d, k.targets);
    const Bytes start = stored(d);
    const int32_t count = d->object_count;
    for (const Step& s : k.steps) xvt_headless_push_step(s);
    command(d, k.tag);
    // (A step left over would go to the next case's dialog.)
    ASSERT_EQ(xvt_headless_steps_left(), 0) << "a dialog did not open";
    if (d->undo->count != 1) {
        ADD_FAILURE() << "not one step: " << d->undo->count;
        shut(d);
        return;
    }
    const Bytes made = stored(d);
    const int32_t made_count = d->object_count;
    EXPECT_NE(made, start) << "the effect changed nothing";
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(undo_undo(d), 0);
        EXPECT_EQ(d->object_count, count);
        EXPECT_TRUE(stored(d) == start) << "after undo " << round;
        ASSERT_EQ(undo_redo(d), 0);
        EXPECT_EQ(d->object_count, made_count);
        EXPECT_TRUE(stored(d) == made) << "after redo " << round;
    }
    ASSERT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    shut(d);
    DocContext* again = open(root_ + "/case.mor");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->object_count, made_count);
    EXPECT_TRUE(stored(again) == made) << "reopened";
    shut(again);
}

// Steps of the dialogs: values typed into fields, boxes clicked, then OK.
Step typed(std::vector<std::pair<int, const char*>> fields, std::vector<int> clicks = {})
{
    return [fields, clicks](WINDOW dlg) {
        for (int id : clicks) xvt_headless_click_id(dlg, id);
        for (const auto& f : fields) xvt_headless_type_id(dlg, f.first, f.second);
        xvt_headless_click_id(dlg, 1);
    };
}

// The colour dialog: a green picked in the mixer (a mixer left untouched
// changes no colour).
const Step green = [](WINDOW dlg) {
    xvt_headless_push_step([](WINDOW mixer) {
        xvt_headless_pick_color(xvt_win_get_ctl(mixer, 710), XVT_MAKE_COLOR(0, 160, 60));
        xvt_headless_click_id(mixer, 1);
    });
    xvt_headless_click_id(dlg, 7);
    xvt_headless_click_id(dlg, 1);
};

// The items of the Manipulieren menu of the window, its popups' items
// too: each command id with the item's text.
std::vector<std::pair<MENU_TAG, std::string>> manipulate_items(WINDOW win)
{
    std::vector<std::pair<MENU_TAG, std::string>> out;
    MENU_ITEM* tree = xvt_menu_get_tree(win);
    std::function<void(const MENU_ITEM*)> walk = [&](const MENU_ITEM* items) {
        for (const MENU_ITEM* it = items; it && (it->tag || it->text || it->separator); ++it) {
            if (it->separator) continue;
            if (it->child)
                walk(it->child);
            else
                out.push_back({it->tag, it->text ? it->text : ""});
        }
    };
    for (const MENU_ITEM* it = tree; it && (it->tag || it->text); ++it)
        if (it->tag == 768) walk(it->child);
    xvt_res_free_menu_tree(tree);
    return out;
}

// The item whose text holds the words (a module's item has no fixed id).
MENU_TAG item_named(const std::vector<std::pair<MENU_TAG, std::string>>& items, const char* words)
{
    for (const auto& it : items)
        if (it.second.find(words) != std::string::npos) return it.first;
    return 0;
}

// Items that are no effect on the selection, or need what the sample has
// not: the arrangement's settings, the colour match (a colour table), the
// bitmap fill (a bitmap) and a placed EPS object (a new object from a file).
bool no_effect(const std::pair<MENU_TAG, std::string>& item)
{
    return item.first == 794 || item.second.find("Colormatch") != std::string::npos ||
           item.second.find("Bitmapf") != std::string::npos || item.second.find("EPS-Objekt") != std::string::npos;
}

TEST_F(EffectSteps, UndoAndRedoOfEveryEffectKeepEveryObject)
{
    DocContext* probe = open_copy("menu");
    ASSERT_NE(probe, nullptr);
    const auto items = manipulate_items(probe->window);
    shut(probe);
    const MENU_TAG gradient = item_named(items, "Farbverlauf");
    const Step rotate = typed({{4, "30"}}), slant = typed({{4, "15"}});
    const Step as_objects = typed({{4, "3"}}, {10, 16}), attribute = typed({{4, "2"}}, {10});
    const Step shadow = typed({{6, "2"}, {7, "-2"}});
    // (A group refuses colour, arc, fit, overlap, shadow, slice and a
    // gradient: its cases are the others.)
    const std::vector<Case> cases = {
        {"Drehen, group", 769, {PLATE}, {rotate}},
        {"Drehen, text", 769, {LINES}, {rotate}},
        {"Drehen, shape", 769, {STAR}, {rotate}},
        {"Kursiv, group", 770, {PLATE}, {slant}},
        {"Kursiv, text", 770, {LINES}, {slant}},
        {"Kursiv, shape", 770, {STAR}, {slant}},
        {"Kontur as objects, group", 771, {PLATE}, {as_objects}},
        {"Kontur as objects, text", 771, {LINES}, {as_objects}},
        {"Kontur as objects, shape", 771, {STAR}, {as_objects}},
        {"Kontur attribute, group", 771, {PLATE}, {attribute}},
        {"Kontur attribute, text", 771, {LINES}, {attribute}},
        {"Kontur attribute, shape", 771, {STAR}, {attribute}},
        {"Aussenkontur, group", 772, {PLATE}, {}},
        {"Aussenkontur, text", 772, {LINES}, {}},
        {"Aussenkontur, shape", 772, {STAR}, {}},
        {"Farbe, text", 773, {LINES}, {green}},
        {"Farbe, shape", 773, {STAR}, {green}},
        {"Bogen, text", 774, {LINES}, {}},
        {"Bogen, shape", 774, {STAR}, {}},
        {"Kugelsatz, group", 775, {PLATE}, {}},
        {"Kugelsatz, text", 775, {LINES}, {}},
        {"Kugelsatz, shape", 775, {STAR}, {}},
        {"Formensatz, text into the star", 776, {STAR, TITLE}, {}},
        {"Text auf Pfad", 777, {STAR, LINES}, {}},
        {"Ueberlappung, text and shape", 779, {TITLE, STAR}, {}},
        {"Schatten, text", 780, {LINES}, {shadow}},
        {"Schatten, shape", 780, {STAR}, {shadow}},
        {"Slice, text", 781, {LINES}, {}},
        {"Slice, shape", 781, {STAR}, {}},
        {"Eins nach vorne, group", 783, {PLATE}, {}},
        {"Eins zurueck, group", 784, {PLATE}, {}},
        {"Umgekehrte Anordnung", 785, {PLATE, STAR}, {}},
        {"Vordergrund, group", 786, {PLATE}, {}},
        {"Hintergrund, group", 787, {PLATE}, {}},
        {"Gruppieren, group and shape", 789, {PLATE, STAR}, {}},
        {"Aufloesen, group", 790, {PLATE}, {}},
        {"Elemente Aufloesen, group", 791, {PLATE}, {}},
        {"Automatisch anordnen", 793, {PLATE, STAR, LINES}, {}},
        {"Farbverlauf, text", gradient, {LINES}, {}},
        {"Farbverlauf, shape", gradient, {STAR}, {}},
        {"Punktdaten erzeugen, group", 531, {PLATE}, {}},
        {"Punktdaten erzeugen, text", 531, {LINES}, {}},
        {"Punktdaten erzeugen, shape", 531, {STAR}, {}},
    };
    for (const auto& item : items) {
        if (no_effect(item)) continue;
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const Case& k) { return k.tag == item.first; }))
            << "no case for the menu item " << item.second;
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        run_case(k);
    }
}

// Kontur as an object of its own on the sample's plate (a group of a
// frame and a text), 3 mm out: the contour lies 3 mm around the plate's
// frame on every side, stored at its own place, and the plate stays as it
// showed.
TEST_F(EffectSteps, AGroupsContourObjectLiesItsDistanceAroundIt)
{
    DocContext* d = open_copy("plate");
    ASSERT_NE(d, nullptr);
    select(d, {PLATE});
    const DRect plate = obj_find(d, PLATE)->frame;
    std::vector<int32_t> before;
    for (DocObject* o = d->first_object; o; o = o->next) before.push_back(o->id);
    xvt_headless_push_step(typed({{4, "3"}}, {10, 16}));
    command(d, 771);
    ASSERT_EQ(xvt_headless_steps_left(), 0) << "the dialog did not open";
    std::vector<DocObject*> made;
    for (DocObject* o = d->first_object; o; o = o->next)
        if (!(o->flags & OBJF_MEMBER) && std::find(before.begin(), before.end(), o->id) == before.end())
            made.push_back(o);
    ASSERT_EQ(made.size(), 2u) << "the contour and the plate";
    const DocObject* k = made[0];
    EXPECT_EQ(k->type, OBJ_VECTOR);
    EXPECT_NEAR(k->frame.left, plate.left - 3, 0.01);
    EXPECT_NEAR(k->frame.bottom, plate.bottom - 3, 0.01);
    EXPECT_NEAR(k->frame.right, plate.right + 3, 0.01);
    EXPECT_NEAR(k->frame.top, plate.top + 3, 0.01);
    EXPECT_NEAR(k->x, k->frame.left, 1e-6) << "stored at its place";
    EXPECT_NEAR(k->y, k->frame.bottom, 1e-6);
    EXPECT_EQ(made[1]->type, OBJ_GROUP);
    EXPECT_EQ(made[1]->tail.group.member_count, 2);
    EXPECT_NEAR(made[1]->frame.left, plate.left, 1e-6);
    EXPECT_NEAR(made[1]->frame.top, plate.top, 1e-6);
    shut(d);
}

// Whether the menu offers the item to the selection.
bool offered(DocContext* d, MENU_TAG tag)
{
    menu_update_state(d);
    bool on = false;
    MENU_ITEM* tree = xvt_menu_get_tree(d->window);
    std::function<void(const MENU_ITEM*)> walk = [&](const MENU_ITEM* items) {
        for (const MENU_ITEM* it = items; it && (it->tag || it->text || it->separator); ++it) {
            if (it->tag == tag && !it->child) on = it->enabled;
            if (it->child) walk(it->child);
        }
    };
    walk(tree);
    xvt_res_free_menu_tree(tree);
    return on;
}

// What a group refuses (its members' colours, an arc, fitting, overlap,
// shadow, slice, a gradient) the menu does not offer, or it leaves the
// group as it is, without a step or a mark.
TEST_F(EffectSteps, WhatAGroupRefusesLeavesItAsItIs)
{
    DocContext* probe = open_copy("menu");
    ASSERT_NE(probe, nullptr);
    const MENU_TAG gradient = item_named(manipulate_items(probe->window), "Farbverlauf");
    shut(probe);
    const Case cases[] = {
        {"Farbe", 773, {PLATE}, {}},
        {"Bogen", 774, {PLATE}, {}},
        {"Formensatz", 776, {STAR, PLATE}, {}},
        {"Ueberlappung", 779, {PLATE, SIGN_FRAME}, {}},
        {"Schatten", 780, {PLATE}, {}},
        {"Slice", 781, {PLATE}, {}},
        {"Farbverlauf", gradient, {PLATE}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DocContext* d = open_copy("case");
        ASSERT_NE(d, nullptr);
        select(d, k.targets);
        const Bytes start = stored(d);
        if (offered(d, k.tag)) command(d, k.tag);
        EXPECT_EQ(d->undo->count, 0);
        EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
        EXPECT_TRUE(stored(d) == start);
        shut(d);
    }
}

}  // namespace
