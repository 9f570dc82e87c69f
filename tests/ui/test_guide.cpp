// Guide lines: the stored block byte by byte, the margin guides, sorting
// and tidying, the pointer on rulers and guides, and the guide dialog.
#include "docwin_fixture.h"

#include "core/arry.h"
#include "platform/os/bytes.h"
#include "ui/guide.h"

#include <cstdio>
#include <unistd.h>

using namespace docwin_test;

namespace {

std::vector<uint8_t> file_bytes(int fd)
{
    const off_t n = lseek(fd, 0, SEEK_END);
    std::vector<uint8_t> b(size_t(n > 0 ? n : 0));
    if (n > 0 && pread(fd, b.data(), b.size(), 0) != n) b.clear();
    return b;
}

int temp_fd(const std::vector<uint8_t>& bytes = {})
{
    FILE* f = std::tmpfile();
    if (!f) return -1;
    const int fd = dup(fileno(f));
    std::fclose(f);
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return -1;
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::vector<GuideLine> guides_of(DocContext* d)
{
    std::vector<GuideLine> out;
    for (int i = 0; d->guides && i < arry_count(d->guides); ++i) {
        GuideLine g{};
        guide_get_at(d->guides, i, &g);
        out.push_back(g);
    }
    return out;
}

GuideLine guide(int32_t flags, double x, double y, double angle = 0)
{
    return GuideLine{flags, x, y, {0, 0}, angle};
}

}  // namespace

class Guides : public DocWinTest {
  protected:
    DocContext* d = nullptr;

    void SetUp() override
    {
        DocWinTest::SetUp();
        ASSERT_EQ(guide_init(), 0);
        d = window_doc(900, 600);
        ASSERT_NE(d, nullptr);
        d->page_width = 297;
        d->page_height = 210;
        d->margin_left = d->margin_right = d->margin_top = d->margin_bottom = 10;
        set_view(d, -20, -20, 1.0);
        ASSERT_EQ(guide_list_new(d), 0);
    }
    void TearDown() override
    {
        xvt_win_release_pointer();
        DocWinTest::TearDown();
        guide_exit();
    }

    void add(const GuideLine& g) { ASSERT_EQ(guide_append(d->guides, &g), 0); }
    void mouse(EVENT_TYPE type, PNT p) { xvt_headless_mouse(d->window, type, p.h, p.v); }
    PNT top_ruler(short h) const { return PNT{short((d->view.hruler_rect.top + d->view.hruler_rect.bottom) / 2), h}; }
    PNT left_ruler(short v) const { return PNT{v, short((d->view.vruler_rect.left + d->view.vruler_rect.right) / 2)}; }
};

// One free guide as the document stores it: tag, byte count, the array's
// header and the 44-byte record, reserved doubles written as 0.
TEST_F(Guides, StoredBlockIsByteExactAndReadsBack)
{
    GuideLine g = guide(GUIDE_FREE, 12.5, -3.0, 45.0);
    g.reserved[0] = 7;  // not stored
    add(g);
    const int fd = temp_fd();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(guide_list_write(fd, d, 0xE929), 0);
    const std::vector<uint8_t> golden = {
        0x29, 0xE9, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00,  // tag, 28 + 44 bytes
        0x59, 0x52, 0x52, 0x41, 0x01, 0x00, 0x00, 0x00,  // magic, version
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // type 2, reserved
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // count, capacity
        0x2C, 0x00, 0x00, 0x00,                          // element size 44
        0x04, 0x00, 0x00, 0x00,                          // flags: free
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x29, 0x40,  // x 12.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0xC0,  // y -3
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // reserved
        0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x46, 0x40,  // angle 45
    };
    EXPECT_EQ(file_bytes(fd), golden);

    lseek(fd, 8, SEEK_SET);
    ASSERT_EQ(guide_list_read(fd, d), 0);
    const auto back = guides_of(d);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].flags, GUIDE_FREE);
    EXPECT_EQ(back[0].x, 12.5);
    EXPECT_EQ(back[0].y, -3.0);
    EXPECT_EQ(back[0].angle, 45.0);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), off_t(golden.size()));
    ::close(fd);
}

// A stored array of another type is dropped for an empty list; a short or
// lying one is refused, leaves an empty list and the descriptor where the
// body began.
TEST_F(Guides, BadStoredListsLeaveAnEmptyList)
{
    add(guide(GUIDE_VERTICAL, 5, 0));
    const int out = temp_fd();
    ASSERT_EQ(guide_list_write(out, d, 0xE929), 0);
    std::vector<uint8_t> body = file_bytes(out);
    ::close(out);
    body.erase(body.begin(), body.begin() + 8);

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t keep;
        int code;
    };
    const Case cases[] = {
        {"type tag 1", 8, 1, 0, 0},
        {"element size 40", 24, 40, 0, -20},
        {"count past the end", 16, 9, 0, -20},
        {"cut inside the record", 0, 0, 50, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = body;
        if (c.keep) b.resize(c.keep);
        if (!c.keep) b[c.at] = c.value;
        if (c.at == 16) b[20] = 9;  // capacity follows the count
        const int fd = temp_fd(b);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(guide_list_read(fd, d), c.code);
        ASSERT_NE(d->guides, nullptr);
        EXPECT_EQ(arry_count(d->guides), 0);
        if (c.code < 0) {
            EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
        }
        ::close(fd);
    }
}

TEST_F(Guides, MarginGuidesFollowThePageAndTheMargins)
{
    EXPECT_EQ(guide_has_margin_guides(d), -30);
    add(guide(GUIDE_VERTICAL, 50, 0));
    EXPECT_EQ(guide_has_margin_guides(d), -1);
    ASSERT_EQ(guide_add_margin_guides(d), 0);
    const auto g = guides_of(d);
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[1].flags, 0x150002);
    EXPECT_EQ(g[1].y, 10);
    EXPECT_EQ(g[2].y, 200);
    EXPECT_EQ(g[3].flags, 0x150001);
    EXPECT_EQ(g[3].x, 10);
    EXPECT_EQ(g[4].x, 287);
    EXPECT_EQ(guide_has_margin_guides(d), 0);

    DPoint origin{};
    ASSERT_EQ(guide_margin_origin(d, &origin), 0);
    EXPECT_EQ(origin.x, 10);
    EXPECT_EQ(origin.y, 10);

    EXPECT_EQ(guide_move_margin_guides(d, 190, 20, 15, 250, 0), -5);  // without the editor's option
    ASSERT_EQ(guide_move_margin_guides(d, 190, 20, 15, 250, 1), 0);
    DRect box{};
    ASSERT_EQ(guide_margin_box(d, &box), 0);
    EXPECT_EQ(box.top, 190);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.bottom, 15);
    EXPECT_EQ(box.right, 250);
    EXPECT_EQ(guides_of(d)[0].x, 50);  // an ordinary guide stays
}

// OK's tidying: free, horizontal, vertical by position, margin guides
// last; exact duplicates of straight guides collapse, free ones never.
TEST_F(Guides, TidyingSortsAndCollapsesDuplicates)
{
    add(guide(GUIDE_MARGIN_V, 10, 0));
    add(guide(GUIDE_VERTICAL, 40, 0));
    add(guide(GUIDE_HORIZONTAL, 0, 30));
    add(guide(GUIDE_VERTICAL, 20, 0));
    add(guide(GUIDE_VERTICAL, 40, 0));
    add(guide(GUIDE_FREE, 5, 5, 30));
    add(guide(GUIDE_FREE, 5, 5, 30));
    add(guide(GUIDE_HORIZONTAL, 0, 30));
    add(guide(GUIDE_VERTICAL, 40.0001, 0));
    ASSERT_EQ(guide_list_tidy(d->guides), 0);
    const auto g = guides_of(d);
    const std::vector<std::pair<int32_t, double>> want = {
        {GUIDE_FREE, 5},     {GUIDE_FREE, 5},     {GUIDE_HORIZONTAL, 30},      {GUIDE_VERTICAL, 20},
        {GUIDE_VERTICAL, 40}, {GUIDE_VERTICAL, 40.0001}, {GUIDE_MARGIN_V, 10},
    };
    ASSERT_EQ(g.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(g[i].flags, want[i].first) << i;
        EXPECT_EQ(g[i].flags == GUIDE_HORIZONTAL ? g[i].y : g[i].x, want[i].second) << i;
    }
}

// Pulling a guide out of the top ruler: dropped over the drawing it stays
// as a horizontal guide at the drop; dropped back on either ruler it goes.
// A press on a margin mark starts none; with guides locked nothing does.
TEST_F(Guides, PullingGuidesOutOfTheRulers)
{
    const RCT c = d->view.client_rect;
    const PNT inside{short(c.top + 200), short(c.left + 300)};
    struct Case {
        const char* what;
        PNT press;
        PNT drop;
        bool locked;
        size_t guides;
        int32_t kind;
    };
    const short margin_h = at(d, d->margin_left, 0).h;
    const Case cases[] = {
        {"top ruler to the drawing", top_ruler(short(c.left + 100)), inside, false, 1, GUIDE_HORIZONTAL},
        {"left ruler to the drawing", left_ruler(short(c.top + 100)), inside, false, 1, GUIDE_VERTICAL},
        {"top ruler back to the top ruler", top_ruler(short(c.left + 100)), top_ruler(short(c.left + 50)), false, 0, 0},
        {"top ruler onto the left ruler", top_ruler(short(c.left + 100)), left_ruler(short(c.top + 50)), false, 0, 0},
        {"on a margin mark", top_ruler(short(margin_h + 2)), inside, false, 0, 0},
        {"locked", top_ruler(short(c.left + 100)), inside, true, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        arry_clear(d->guides);
        d->view_flags = (d->view_flags | VIEW_GUIDES) & ~VIEW_GUIDES_LOCKED;
        if (k.locked) d->view_flags |= VIEW_GUIDES_LOCKED;
        mouse(E_MOUSE_DOWN, k.press);
        mouse(E_MOUSE_MOVE, inside);
        mouse(E_MOUSE_MOVE, k.drop);
        mouse(E_MOUSE_UP, k.drop);
        const auto g = guides_of(d);
        ASSERT_EQ(g.size(), k.guides);
        if (k.guides == 0) continue;
        EXPECT_EQ(g[0].flags, k.kind);
        const DPoint w = view_window_to_world(d, k.drop);
        if (k.kind == GUIDE_HORIZONTAL) {
            EXPECT_NEAR(g[0].y, w.y, 1e-9);
        } else {
            EXPECT_NEAR(g[0].x, w.x, 1e-9);
        }
    }
    d->view_flags &= ~VIEW_GUIDES_LOCKED;
}

// A guide pulled out of a ruler while the guides are hidden is not made
// for nobody to see: the guides are shown, and the next paint draws it.
TEST_F(Guides, APulledGuideShowsTheHiddenGuides)
{
    const RCT c = d->view.client_rect;
    const PNT drop{short(c.top + 200), short(c.left + 300)};
    arry_clear(d->guides);
    d->view_flags &= ~uint32_t(VIEW_GUIDES | VIEW_GUIDES_LOCKED);
    mouse(E_MOUSE_DOWN, top_ruler(short(c.left + 100)));
    mouse(E_MOUSE_MOVE, drop);
    mouse(E_MOUSE_UP, drop);
    ASSERT_EQ(guides_of(d).size(), 1u);
    EXPECT_TRUE(d->view_flags & VIEW_GUIDES);
    xvt_dwin_update(d->window);
    xvt_app_process_pending_events();
    // The guide's row differs from the row a few pixels below it along
    // most of the canvas.
    const PngPixels px = pixels(d->window);
    int differing = 0;
    for (int h = c.left + 10; h < c.right - 10; ++h) differing += px.at(h, drop.v) != px.at(h, drop.v + 6);
    EXPECT_GT(differing, (c.right - c.left) / 2) << "the guide's row is not drawn";
}

// Hovering sets the kind's cursor; locked guides are not hit at all.
TEST_F(Guides, HoverCursorsAndLockedGuides)
{
    add(guide(GUIDE_VERTICAL, 100, 0));
    add(guide(GUIDE_HORIZONTAL, 0, 80));
    const RCT c = d->view.client_rect;
    const short vh = at(d, 100, 0).h, hv = at(d, 0, 80).v;
    xvt_win_set_cursor(d->window, CURSOR_ARROW);
    mouse(E_MOUSE_MOVE, PNT{short(c.top + 250), short(vh + 2)});
    EXPECT_EQ(xvt_win_get_cursor(d->window), 153);
    mouse(E_MOUSE_MOVE, PNT{short(hv - 3), short(c.left + 400)});
    EXPECT_EQ(xvt_win_get_cursor(d->window), 154);
    mouse(E_MOUSE_MOVE, PNT{short(hv - 40), short(c.left + 400)});
    EXPECT_EQ(xvt_win_get_cursor(d->window), CURSOR_ARROW);
    d->view_flags |= VIEW_GUIDES_LOCKED;
    EXPECT_EQ(guide_hit(d, PNT{short(c.top + 250), vh}), -1);
    d->view_flags &= ~VIEW_GUIDES_LOCKED;
    EXPECT_EQ(guide_hit(d, PNT{short(c.top + 250), vh}), 0);
}

// Dragging the end handle of a vertical guide turns it into a free guide
// through the midpoint of its visible segment; a margin guide dropped on a
// ruler stays and is kept on the page.
TEST_F(Guides, TurningAndMarginGuidesOnTheRuler)
{
    add(guide(GUIDE_VERTICAL, 100, 0));
    const RCT c = d->view.client_rect;
    const short h = at(d, 100, 0).h;
    const PNT handle{short(c.top + 10), h};
    const PNT to{short(c.top + 10), short(h + 60)};
    mouse(E_MOUSE_MOVE, handle);
    EXPECT_EQ(xvt_win_get_cursor(d->window), 148);
    mouse(E_MOUSE_DOWN, handle);
    mouse(E_MOUSE_MOVE, to);
    mouse(E_MOUSE_UP, to);
    auto g = guides_of(d);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].flags, GUIDE_FREE);
    const DPoint end = view_window_to_world(d, to);
    EXPECT_NEAR(g[0].x, end.x, 1e-9);  // the anchor moved to the released end
    EXPECT_LT(std::abs(g[0].angle - 90.0), 60.0);
    EXPECT_GT(std::abs(g[0].angle - 90.0), 1.0);

    arry_clear(d->guides);
    ASSERT_EQ(guide_add_margin_guides(d), 0);
    const short mh = at(d, d->margin_left, 0).h;
    const PNT on{short(c.top + 200), mh};
    mouse(E_MOUSE_MOVE, on);
    mouse(E_MOUSE_DOWN, on);
    mouse(E_MOUSE_MOVE, PNT{short(c.top + 200), short(mh + 5)});
    mouse(E_MOUSE_MOVE, left_ruler(short(c.top + 200)));
    mouse(E_MOUSE_UP, left_ruler(short(c.top + 200)));
    g = guides_of(d);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[2].flags, GUIDE_MARGIN_V);
    EXPECT_EQ(g[2].x, 0.0);  // clamped to the page's left edge
}

// A guide turned by its end handle ends turned towards where the button
// came up, also when the last move fell short of it: the same guide as
// when a move reached the release point first (once it kept the angle of
// the last move).
TEST_F(Guides, ATurnEndsAtTheRelease)
{
    const RCT c = d->view.client_rect;
    const short h = at(d, 100, 0).h;
    const PNT handle{short(c.top + 10), h};
    const PNT short_of{short(c.top + 30), short(h + 30)}, release{short(c.top + 60), short(h + 90)};
    GuideLine turned[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "a move to the release point" : "the last move short of it");
        arry_clear(d->guides);
        add(guide(GUIDE_VERTICAL, 100, 0));
        mouse(E_MOUSE_MOVE, handle);
        mouse(E_MOUSE_DOWN, handle);
        mouse(E_MOUSE_MOVE, short_of);
        if (run == 0) mouse(E_MOUSE_MOVE, release);
        mouse(E_MOUSE_UP, release);
        const auto g = guides_of(d);
        ASSERT_EQ(g.size(), 1u);
        turned[run] = g[0];
    }
    EXPECT_EQ(turned[1].flags, turned[0].flags);
    EXPECT_NEAR(turned[1].angle, turned[0].angle, 1e-9);
    EXPECT_NEAR(turned[1].x, turned[0].x, 1e-9);
    EXPECT_NEAR(turned[1].y, turned[0].y, 1e-9);
}

// "&Neu" with nothing selected appends the guide after the margin guides;
// the row it shows still edits it, and OK keeps the result.
TEST_F(Guides, DialogRowsEditTheGuideTheyShow)
{
    ASSERT_EQ(guide_add_margin_guides(d), 0);
    add(guide(GUIDE_VERTICAL, 30, 0));
    xvt_headless_push_step([](WINDOW dlg) {
        WINDOW list = xvt_win_get_ctl(dlg, 4);
        EXPECT_EQ(xvt_list_count_all(list), 1);  // margin guides are not listed
        xvt_headless_click_id(dlg, 15);          // "&Neu": appended behind the margin guides
        xvt_headless_click_id(dlg, 6);           // made vertical
        ASSERT_EQ(xvt_list_count_all(list), 2);
        EXPECT_EQ(xvt_list_get_sel_index(list), 1);
        EXPECT_EQ(guide_dialog_row_guide(1), 5);
        xvt_headless_type_id(dlg, 10, "77");
        char line[64];
        xvt_list_get_elt(list, 1, line, sizeof line);
        EXPECT_STREQ(line, "V 77.000");
        xvt_list_get_elt(list, 0, line, sizeof line);
        EXPECT_STREQ(line, "V 30.000");
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(guide_dialog(d), 0);
    const auto g = guides_of(d);
    ASSERT_EQ(g.size(), 6u);
    EXPECT_EQ(g[0].x, 30);
    EXPECT_EQ(g[1].flags, GUIDE_VERTICAL);
    EXPECT_EQ(g[1].x, 77);
    for (size_t i = 2; i < g.size(); ++i) EXPECT_TRUE(g[i].flags & GUIDE_MARGIN) << i;
    EXPECT_TRUE(d->doc_flags & DOC_MODIFIED);
}

TEST_F(Guides, DialogCancelKeepsTheOldListAndDeleteAllSparesFixedGuides)
{
    ASSERT_EQ(guide_add_margin_guides(d), 0);
    add(guide(GUIDE_HORIZONTAL, 0, 44));
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, 17);
        EXPECT_EQ(xvt_list_count_all(xvt_win_get_ctl(dlg, 4)), 0);
        xvt_headless_click_id(dlg, 2);
    });
    ASSERT_EQ(guide_dialog(d), 0);
    EXPECT_EQ(guides_of(d).size(), 5u);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, 17);
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(guide_dialog(d), 0);
    const auto g = guides_of(d);
    ASSERT_EQ(g.size(), 4u);
    for (const GuideLine& m : g) EXPECT_TRUE(m.flags & GUIDE_MARGIN);
}

// A new document window without a stored list starts with the four
// margin guides.
TEST_F(Guides, NewWindowsStartWithFourMarginGuides)
{
    DocContext* fresh = window_doc(400, 300);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh->guides, nullptr);
    const auto g = guides_of(fresh);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].flags, GUIDE_MARGIN_H);
    EXPECT_EQ(g[3].flags, GUIDE_MARGIN_V);
}

// A rectangle moved so that its left edge comes within 4 pixels of a
// guide lands exactly on it with magnetic guides, where it was dropped
// without them.
TEST_F(Guides, MovedObjectsSnapToGuides)
{
    for (bool magnetic : {true, false}) {
        SCOPED_TRACE(magnetic ? "magnetic" : "plain");
        arry_clear(d->guides);
        add(guide(GUIDE_VERTICAL, 100, 0));
        d->view_flags = (d->view_flags | VIEW_GUIDES) & ~(VIEW_SNAP | VIEW_GUIDES_MAGNETIC);
        if (magnetic) d->view_flags |= VIEW_GUIDES_MAGNETIC;
        DocObject* o = add_object(d, {box(20, 20, 60, 60)});
        ASSERT_NE(o, nullptr);
        sel_clear(d, 0);
        const PNT from = at(d, 40, 40);
        mouse(E_MOUSE_DOWN, from);
        mouse(E_MOUSE_UP, from);
        ASSERT_EQ(d->current_object, o);
        const PNT to{from.v, short(at(d, 119.5, 40).h)};  // left edge near 99.5
        mouse(E_MOUSE_DOWN, from);
        mouse(E_MOUSE_MOVE, PNT{from.v, short(from.h + 10)});
        mouse(E_MOUSE_MOVE, PNT{from.v, short(from.h + 12)});  // the drag begins
        mouse(E_MOUSE_MOVE, to);
        mouse(E_MOUSE_UP, to);
        const double dropped = 20 + view_window_to_world(d, to).x - view_window_to_world(d, from).x;
        ASSERT_GT(std::abs(dropped - 100), 0.01);
        ASSERT_LT(std::abs(dropped - 100), 4 / d->view.scale_x);
        if (magnetic) {
            EXPECT_NEAR(o->bbox.left, 100, 1e-9);
        } else {
            EXPECT_NEAR(o->bbox.left, dropped, 1e-9);
        }
        obj_unlink_free(d, o, 0, 1);
    }
}

// A count that reaches past the record into what follows it in the file is
// refused against the record's length.
TEST_F(Guides, CountsAreCheckedAgainstTheRecordLength)
{
    add(guide(GUIDE_VERTICAL, 5, 0));
    const int out = temp_fd();
    ASSERT_EQ(guide_list_write(out, d, 0xE929), 0);
    std::vector<uint8_t> body = file_bytes(out);
    ::close(out);
    body.erase(body.begin(), body.begin() + 8);
    const uint32_t length = uint32_t(body.size());
    body[16] = body[20] = 2;                  // count and capacity 2
    body.insert(body.end(), 44, uint8_t(0));  // the next record's bytes
    const int fd = temp_fd(body);
    EXPECT_EQ(guide_list_read_block(fd, d, length), -20);
    EXPECT_EQ(arry_count(d->guides), 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    EXPECT_EQ(guide_list_read_block(fd, d, length + 44), 0);
    EXPECT_EQ(arry_count(d->guides), 2);
    ::close(fd);
}
