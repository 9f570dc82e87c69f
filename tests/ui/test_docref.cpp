// Placed documents on the headless toolkit with real document files: one
// loaded copy shared by every object that shows it, documents placing each
// other, the placement dialog's refusals, the menu command and dissolving
// with its undo step.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/ui_session.h"
#include "core/settings.h"
#include "document/docref.h"
#include "document/objframe.h"
#include "document/object.h"
#include "document/select.h"
#include "document/undo.h"
#include "exchange/logoobj.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "render/out.h"
#include "ui/docopen.h"

using test_files::spit;
using ui_test::UiSession;

namespace {

constexpr MENU_TAG PLACE_DOCUMENT = 273;

// Placements name a file and not an open document, so the tests first write their documents into a
// folder of their own with save_close() and then load them with open() or docref_resolve().
class DocRef : public UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(settings_init(), 0);
        docs = root + "/docs";
        ASSERT_EQ(mkdir(docs.c_str(), 0755), 0);
        // Messages shown during the set-up must not count in shown_with().
        xvt_headless_clear_shown();
    }
    void TearDown() override
    {
        // The session is taken down first, so that faults raised while its windows close are
        // caught by the check too.
        UiSession::TearDown();
        EXPECT_TRUE(xvt_headless_faults().empty());
    }

    // Builds a closed square from the inside out: points into the pool, the pool into the layer,
    // the layer into the container. The pool and the layer are given away by the address of their
    // pointers and the container goes to the object, so nothing is freed here.
    DocObject* square(DocContext* d, double x, double y, double side)
    {
        OutlineContainer* c = cnta_new(1);
        PathLayer* l = layr_new(2);
        PointPool* p = pool_new(5);
        const PathPoint pts[] = {
            {PT_MOVE, 0, 0}, {PT_LINE, side, 0}, {PT_LINE, side, side}, {PT_LINE, 0, side}, {PT_LINE, 0, 0}};
        for (const PathPoint& pt : pts) pool_append_point(p, &pt);
        layr_append_pool(l, &p);
        cnta_append_layer(c, &l);
        DocObject* o = obj_create(d, OBJ_VECTOR);
        o->width = o->height = side;
        logo_obj_set_container(d, o, c);
        logo_obj_alloc_ref(d, o);
        o->x = x;
        o->y = y;
        // The order matters: the frame needs the size and position set above, and the handles are
        // calculated from the frame.
        obj_calc_frame(o);
        obj_calc_handles(d, o, o->frame, o->handles);
        obj_calc_bbox(d, o);
        return o;
    }

    // A placed-document object showing the file `name` of the documents
    // folder (not resolved).
    DocObject* placed(DocContext* d, const std::string& name, double x = 10, double y = 10)
    {
        // The tail is filled by hand as an object from a file would have it. 50 x 25 for a 200 x
        // 100 page shows the document at a quarter of its size, the same factor both ways.
        DocObject* o = obj_create(d, OBJ_DOCREF);
        std::snprintf(o->tail.docref.dir, sizeof o->tail.docref.dir, "%s", docs.c_str());
        std::snprintf(o->name, sizeof o->name, "%s", name.c_str());
        o->x = x;
        o->y = y;
        o->width = 50;
        o->height = 25;
        o->width_factor = 1;
        o->tail.docref.ref_width = 200;
        o->tail.docref.ref_height = 100;
        obj_calc_frame(o);
        return o;
    }

    // Saves the document under the name and closes it.
    void save_close(DocContext* d, const std::string& name)
    {
        d->page_width = 200;
        d->page_height = 100;
        // Queued before saving because the new document has no file name yet and the save asks for
        // one. A failed ASSERT leaves only this helper, so the document would then stay open while
        // the test goes on.
        xvt_headless_push_file((docs + "/" + name).c_str());
        ASSERT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
        close(d);
    }

    DocContext* open(const std::string& name)
    {
        FILE_SPEC fs{};
        EXPECT_TRUE(xvt_fsys_convert_str_to_fspec((docs + "/" + name).c_str(), &fs));
        DocContext* d = docwin_create(&fs, DOC_LOAD);
        xvt_app_process_pending_events();
        return d;
    }

    static DocObject* first_of(DocContext* d, int32_t type)
    {
        for (DocObject* o = d->first_object; o; o = o->next)
            if (o->type == type) return o;
        return nullptr;
    }

    // Walks the list of all documents and keeps those marked as linked, so documents opened in
    // windows do not count.
    static std::vector<DocContext*> loaded()
    {
        std::vector<DocContext*> out;
        for (DocContext* c = doc_list_head; c; c = docwin_of(c)->next_doc)
            if (c->doc_flags & DOC_LINKED) out.push_back(c);
        return out;
    }

    int shown_with(const std::string& text)
    {
        int n = 0;
        // Counts messages, not occurrences: a message holding the text twice still adds one.
        for (const XvtShown& s : xvt_headless_shown())
            if (s.text.find(text) != std::string::npos) ++n;
        return n;
    }

    std::string docs;
};

TEST_F(DocRef, TwoPlacementsInTwoDocumentsShareOneLoadedCopy)
{
    DocContext* b = new_doc();
    square(b, 5, 5, 20);
    save_close(b, "b.mor");
    // The placements are saved unresolved, with just folder and name; binding them to a copy is
    // left to the loading below.
    for (const char* name : {"a1.mor", "a2.mor"}) {
        DocContext* a = new_doc();
        placed(a, "b.mor");
        save_close(a, name);
    }
    DocContext* a1 = open("a1.mor");
    DocContext* a2 = open("a2.mor");
    ASSERT_NE(a1, nullptr);
    ASSERT_NE(a2, nullptr);
    DocObject* r1 = first_of(a1, OBJ_DOCREF);
    DocObject* r2 = first_of(a2, OBJ_DOCREF);
    ASSERT_NE(r1, nullptr);
    ASSERT_NE(r2, nullptr);
    ASSERT_NE(r1->tail.docref.placed, nullptr);
    EXPECT_EQ(r1->tail.docref.placed, r2->tail.docref.placed);
    DocContext* shown = r1->tail.docref.placed;
    // The count goes up once per placement object, and the two objects lie in different documents.
    EXPECT_EQ(shown->placed_refs, 2);
    EXPECT_EQ(loaded().size(), 1u);
    EXPECT_EQ(shown->window, nullptr) << "a placed document has no window";
    EXPECT_EQ(shown->object_count, 1);
    EXPECT_DOUBLE_EQ(r1->tail.docref.ref_width, 200);

    // Deleting one keeps the other drawn; the last one unloads the copy.
    obj_unlink_free(a1, r1, 0, 1);
    EXPECT_EQ(shown->placed_refs, 1);
    ASSERT_EQ(r2->tail.docref.placed, shown);
    obj_draw(a2, r2, 1);
    close(a2);
    EXPECT_TRUE(loaded().empty());
    // Without an object there is nothing to release, which is reported as 1.
    EXPECT_EQ(docref_release(a1, nullptr), 1);
}

TEST_F(DocRef, APlacedDocumentTakesOverBitmapsAndRefusalsOfWhatItHolds)
{
    DocContext* b = new_doc();
    square(b, 5, 5, 20);
    save_close(b, "b.mor");
    DocContext* a = new_doc();
    DocObject* first = placed(a, "b.mor");
    ASSERT_EQ(docref_resolve(a, first), 0);
    EXPECT_FALSE(first->flags & OBJF_HAS_BITMAP);
    // What the loaded copy holds decides: refusals up to the first bitmap.
    DocContext* shown = first->tail.docref.placed;
    // Changes the loaded copy in memory, not b.mor. The second placement sees it only because it
    // is bound to the same copy. The scan meets the square with OPM_ROTATE, then the bitmap, and
    // ends there, so OPM_MIRROR on the third object is not taken over.
    shown->first_object->opmask |= OPM_ROTATE;
    obj_create(shown, OBJ_BITMAP);
    DocObject* after = obj_create(shown, OBJ_VECTOR);
    after->opmask |= OPM_MIRROR;
    DocObject* r = placed(a, "b.mor");
    ASSERT_EQ(docref_resolve(a, r), 0);
    EXPECT_EQ(r->tail.docref.placed, shown);
    EXPECT_TRUE(r->flags & OBJF_HAS_BITMAP);
    EXPECT_TRUE(r->opmask & OPM_ROTATE);
    EXPECT_FALSE(r->opmask & OPM_MIRROR) << "objects after the bitmap are not scanned";
    // A file that is not there leaves the object unresolved.
    DocObject* missing = placed(a, "fehlt.mor");
    EXPECT_EQ(docref_resolve(a, missing), -1);
    EXPECT_EQ(missing->tail.docref.placed, nullptr);
    // Drawing an unresolved placement has to come back without a copy to draw.
    obj_draw(a, missing, 1);
    // The results tell the cases apart: -2 for a missing file in an existing folder, -1 further
    // down for a missing folder, 0 when the file is there.
    EXPECT_EQ(docref_check_file(a, missing), -2);
    EXPECT_EQ(docref_check_file(a, r), 0);
    std::snprintf(missing->tail.docref.dir, sizeof missing->tail.docref.dir, "%s/nirgends", docs.c_str());
    EXPECT_EQ(docref_check_file(a, missing), -1);
}

TEST_F(DocRef, DocumentsPlacingEachOtherAreNeverDrawnInsideThemselves)
{
    // a places b, b places a; c places itself.
    DocContext* b = new_doc();
    square(b, 5, 5, 20);
    // a.mor does not exist yet at this point; that does no harm because the placement is not
    // resolved before b is saved.
    placed(b, "a.mor");
    save_close(b, "b.mor");
    DocContext* a = new_doc();
    square(a, 100, 5, 20);
    placed(a, "b.mor");
    save_close(a, "a.mor");
    DocContext* c = new_doc();
    placed(c, "c.mor");
    save_close(c, "c.mor");

    DocContext* opened = open("a.mor");
    ASSERT_NE(opened, nullptr);
    DocObject* r = first_of(opened, OBJ_DOCREF);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->tail.docref.placed, nullptr);
    DocContext* inner_b = r->tail.docref.placed;
    DocObject* back_to_a = first_of(inner_b, OBJ_DOCREF);
    ASSERT_NE(back_to_a, nullptr);
    ASSERT_NE(back_to_a->tail.docref.placed, nullptr) << "b's placement of a is resolved";
    // Drawing ends: inside b the placed a is skipped.
    obj_draw(opened, r, 1);
    // The mark must be empty again once drawing is over, or it would point at an object that is no
    // longer being drawn.
    EXPECT_EQ(inner_b->embedding_object, nullptr);
    DocContext* self = open("c.mor");
    ASSERT_NE(self, nullptr);
    obj_draw(self, first_of(self, OBJ_DOCREF), 1);
    close(self);
    close(opened);
    // Counting references alone could not free these: b holds a copy of a, which in turn holds b,
    // so neither count would reach 0 by itself.
    EXPECT_TRUE(loaded().empty()) << "closing frees copies that hold each other";
}

TEST_F(DocRef, TheDialogRefusesUnreadableFilesTheOwnFileAndNoFile)
{
    DocContext* b = new_doc();
    square(b, 5, 5, 20);
    save_close(b, "b.mor");
    spit(docs + "/kaputt.mor", "kein Dokument");
    DocContext* a = new_doc();
    a->page_width = 300;
    // The document needs a file name of its own, otherwise the dialog could not recognise a.mor as
    // the document itself.
    xvt_headless_push_file((docs + "/a.mor").c_str());
    ASSERT_EQ(docwin_save(a, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    DocObject* r = obj_create(a, OBJ_DOCREF);
    sel_add(a, r, 1, 0);
    xvt_headless_clear_shown();
    // "setzen" runs by itself for a new placement: the damaged file first.
    xvt_headless_push_file((docs + "/kaputt.mor").c_str());
    xvt_headless_push_file((docs + "/a.mor").c_str());
    std::string after_own;
    bool open_without_file = false;
    // Queued beforehand because the dialog runs inside docref_place_dlg(). The captured variables
    // are still alive then, and the checks follow after the dialog has gone.
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_advance(250);
        xvt_headless_click_id(dlg, 14);  // the document's own file
        char text[300] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 15), text, sizeof text);
        after_own = text;
        xvt_headless_click_id(dlg, 1);  // OK without a file
        // OK without a file must leave the dialog open, so its window is still valid; the click on
        // 2 then closes it.
        open_without_file = xvt_vobj_is_valid(dlg);
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(docref_place_dlg(a), 0);
    // The texts are Latin-1. The literal is split after \xF6 because the following f's are hex
    // digits and would be read as part of the escape; \xE4 below is followed by h and needs no
    // split.
    EXPECT_EQ(shown_with("kann nicht ge\xF6""ffnet werden"), 1);
    EXPECT_EQ(shown_with("Dokument kann nicht plaziert werden !"), 1);
    EXPECT_EQ(shown_with("Kein Dokument ausgew\xE4hlt !"), 1);
    EXPECT_EQ(after_own, "") << "the refused file is not taken";
    EXPECT_TRUE(open_without_file);
    EXPECT_EQ(r->tail.docref.placed, nullptr);
}

TEST_F(DocRef, TheMenuCommandPlacesADocumentAsOneUndoStep)
{
    DocContext* b = new_doc();
    square(b, 5, 5, 20);
    save_close(b, "b.mor");
    DocContext* a = new_doc();
    xvt_headless_push_file((docs + "/b.mor").c_str());
    xvt_headless_push_step([&](WINDOW dlg) {
        // Time has to pass before typing, so that the file is already placed when the position is
        // entered.
        xvt_headless_advance(250);  // "setzen" runs by itself
        xvt_headless_type_id(dlg, 7, "30");
        xvt_headless_type_id(dlg, 8, "40");
        xvt_headless_click_id(dlg, 1);
    });
    menu_command(a->window, PLACE_DOCUMENT, false, false);
    xvt_app_process_pending_events();
    DocObject* r = first_of(a, OBJ_DOCREF);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "b.mor");
    EXPECT_STREQ(r->tail.docref.dir, docs.c_str());
    EXPECT_DOUBLE_EQ(r->x, 30);
    EXPECT_DOUBLE_EQ(r->y, 40);
    // Nothing was typed for the size, so the placement takes the page width of b.mor, 200, and is
    // shown at full size.
    EXPECT_DOUBLE_EQ(r->width, 200);
    EXPECT_DOUBLE_EQ(r->tail.docref.ref_width, 200);
    ASSERT_NE(r->tail.docref.placed, nullptr);
    EXPECT_EQ(a->placing, 0);
    EXPECT_TRUE(a->doc_flags & DOC_CAN_UNDO);
    // One step takes back the whole command: the object goes, and with it the only reference to
    // the loaded copy.
    undo_undo(a);
    EXPECT_EQ(first_of(a, OBJ_DOCREF), nullptr);
    EXPECT_TRUE(loaded().empty());
}

TEST_F(DocRef, DissolvingAsksForMirroredPlacementsAndUndoes)
{
    DocContext* b = new_doc();
    square(b, 5, 5, 20);
    square(b, 50, 5, 20);
    save_close(b, "b.mor");
    DocContext* a = new_doc();
    DocObject* r = placed(a, "b.mor");
    ASSERT_EQ(docref_resolve(a, r), 0);
    // The mirroring is what brings up the question, since the dissolved objects do not keep it.
    r->mirror_x = 1;
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });  // "Nein"
    // The refusal must change nothing: the placement is still there and still mirrored, so the
    // same object can be dissolved again below.
    ASSERT_EQ(docref_dissolve(a, r), -1);
    EXPECT_EQ(shown_with("Einige Modifikationen werden beim Aufl\xF6sen gel\xF6scht"), 1);
    EXPECT_EQ(a->object_count, 1);
    EXPECT_EQ(r->mirror_x, 1);

    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });  // "Ja"
    EXPECT_EQ(docref_dissolve(a, r), 0);
    // From here r must not be used any more, as the placement has been replaced by the two
    // squares.
    EXPECT_EQ(first_of(a, OBJ_DOCREF), nullptr);
    EXPECT_EQ(a->object_count, 2);
    EXPECT_EQ(a->selected_count, 2);
    // The copies sit where the placement showed them: 50 x 25 mm for a
    // 200 x 100 mm page is a quarter, from (10, 10).
    DocObject* first = a->first_object;
    ASSERT_NE(first, nullptr);
    // The first square lies at x = 5, which gives 10 + 1.25 = 11.25 without mirroring, and its
    // side of 20 becomes 5. The product is checked, so it does not matter whether width or
    // width_factor carries the scaling.
    EXPECT_NEAR(first->x, 10 + 5 * 0.25, 1e-9);
    EXPECT_NEAR(first->width * first->width_factor, 5, 1e-9);
    EXPECT_TRUE(loaded().empty()) << "the dissolved placement let its copy go";

    undo_undo(a);
    EXPECT_EQ(a->object_count, 1);
    // Undo creates the placement anew, so it is looked up by type and not through the old pointer.
    DocObject* back = first_of(a, OBJ_DOCREF);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->tail.docref.placed, nullptr) << "the re-created placement is bound again";
}

}  // namespace
