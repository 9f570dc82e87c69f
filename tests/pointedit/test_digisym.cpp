// Symbols of the point editor: the symbol file written from the edited
// loops, read back by the program's own logo reader, and the loops the
// loader makes of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "digi_edit_fixture.h"
#include "exchange/logo.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"
#include "geometry/container.h"
#include "pointedit/digisym.h"
#include "ui/guide.h"
#include "core/tempfile.h"

using namespace digi_test;

namespace {

// Writes the edited loops to a symbol file and checks them from three sides: the raw header and
// outline, the loops that come back when the font manager loads the file, and the preview picture
// stored in it. Dialog answers are queued before the menu command that opens the dialog. Tests
// that go through the font manager point the symbol directory at one of their own before
// font_init, and call font_exit and put the old directory back at their end.
class DigiSym : public DigiEdit {
  protected:
    std::string path() const { return root + "/DIGISYM.LGO"; }
};

TEST_F(DigiSym, TheSymbolFileHoldsTheLoopsFromTheMarginOriginWithoutSelection)
{
    edit({{0x000000, {square(20, 20, 40)}}, {0x00FF00, {square(80, 20, 40)}}});
    // Everything is selected first, so that the missing selection bits in the file show they were
    // cleared on writing.
    digi_select_all(d, 1);
    const std::vector<Points> before = all_loops();
    ASSERT_EQ(digi_write_symbol_file(d, path().c_str()), 0);
    std::ifstream in(path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 128u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ssQQ");
    LgoLayout lay{};
    std::string why;
    ASSERT_EQ(logo_parse_layout(bytes.data(), bytes.size(), bytes.size(), &lay, &why), 0) << why;
    EXPECT_EQ(lay.version, 0x500);
    EXPECT_EQ(lay.object_offset, 128);
    // Two squares of five points each.
    EXPECT_EQ(lay.point_count, 10);
    const int fd = ::open(path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The outline starts at the object offset checked above, so the container reader is placed
    // there before it reads.
    ASSERT_EQ(lseek(fd, 128, SEEK_SET), 128);
    OutlineContainer* c = cnta_read(fd);
    ::close(fd);
    ASSERT_NE(c, nullptr);
    const std::vector<Points> pools = pools_of(c);
    ASSERT_EQ(pools.size(), 2u);
    DPoint origin{};
    // Without a margin origin the symbol is measured from 0, 0.
    if (guide_margin_origin(d, &origin) != 0) origin = DPoint{};
    for (size_t k = 0; k < 2; ++k) {
        const Points real = real_points(before[k]);
        ASSERT_EQ(pools[k].size(), real.size());
        for (size_t i = 0; i < real.size(); ++i) {
            EXPECT_DOUBLE_EQ(pools[k][i].x, real[i].x - origin.x);
            EXPECT_EQ(pools[k][i].code & PTF_SELECTED, 0) << "selection bits cleared";
        }
    }
    cnta_free(c);
    // The editor's loops stay where they were.
    EXPECT_EQ(real_points(loop_points(0))[1].x, 60);
    // A file that cannot be created gives -10, the same value the loader returns for a symbol it
    // cannot find.
    EXPECT_EQ(digi_write_symbol_file(d, "/nonexistent/dir/X.LGO"), -10);
}

// The symbol written goes into a logo directory and comes back through the
// font manager as new selected loops, scaled to the size asked for.
TEST_F(DigiSym, AWrittenSymbolLoadsAsNewSelectedLoops)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    const std::string logos = root + "/digisym-logos";
    mkdir(logos.c_str(), 0700);
    // Copied into a string because the table's own buffer is overwritten on the next line.
    const std::string saved = app_dir_table[DIR_SYMBOLS];
    std::snprintf(app_dir_table[DIR_SYMBOLS], 256, "%s", logos.c_str());
    ASSERT_EQ(font_init(), 0);
    // The list was read before the symbol existed: the symbol joins the
    // directory it was written into, by that directory's name, as
    // "Symbol schreiben" does.
    FontDir dir{};
    // Asked for before the symbol is written, because font_add below needs the name of the
    // directory.
    ASSERT_EQ(font_dir_get(FONT_LIST_LOGOS, "", &dir, 1), 0);
    ASSERT_EQ(digi_write_symbol_file(d, (logos + "/DIGISYM.LGO").c_str()), 0);
    ASSERT_EQ(font_add(FONT_LIST_LOGOS, "DIGISYM.LGO", dir.name, 3), 0);
    GlyphLoadRequest req{};
    std::snprintf(req.file_name, sizeof req.file_name, "DIGISYM.LGO");
    req.list = FONT_LIST_LOGOS;
    // The symbol is asked for at 40 by 40 with its place at 100, 10, clear of the square that
    // spans 20 to 60 and is already in the editor.
    req.width = 40;
    req.height = 40;
    req.x = 100;
    req.y = 10;
    const int points = digi_load_glyph(d, &req, DIGI_GLYPH_SELECT);
    EXPECT_GT(points, 0);
    ASSERT_EQ(digi_state()->table.count, 2u);
    EXPECT_FALSE(digi_state()->table.loops[0].flags & DLF_SELECTED) << "only the new loop is selected";
    EXPECT_TRUE(digi_state()->table.loops[1].flags & DLF_SELECTED);
    const Points p = real_points(loop_points(1));
    ASSERT_EQ(p.size(), 5u);
    for (const PathPoint& q : p) EXPECT_TRUE(q.code & PTF_SELECTED);
    // Loop 0 ends at x 60, so an x of 100 or more shows that the position asked for was applied.
    EXPECT_GE(p[0].x, 100);
    GlyphLoadRequest missing = req;
    std::snprintf(missing.file_name, sizeof missing.file_name, "NOSUCH.LGO");
    EXPECT_EQ(digi_load_glyph(d, &missing, 0), -10);
    font_exit();
    std::snprintf(app_dir_table[DIR_SYMBOLS], 256, "%s", saved.c_str());
}


// Reads four bytes with the lowest first: 80 00 00 00 in hex gives 128. The bytes are widened to
// unsigned before shifting, so a high top byte cannot overflow a signed int. The caller makes sure
// that at + 4 lies within b.
int32_t le32_at(const std::vector<uint8_t>& b, size_t at)
{
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

// "Symbol schr&eiben...": the name asked for gets ".LGO" unless it has a
// dot; the file carries its 150 x 100 preview, which Pillow reads.
TEST_F(DigiSym, WritingASymbolNamesItAndAddsAPreviewPillowReads)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    const std::string logos = root + "/digisym-write";
    mkdir(logos.c_str(), 0700);
    const std::string saved = app_dir_table[DIR_SYMBOLS];
    std::snprintf(app_dir_table[DIR_SYMBOLS], 256, "%s", logos.c_str());
    ASSERT_EQ(font_init(), 0);
    // One name without a dot, which gets the extension, and one with a dot, which has to stay as
    // typed.
    for (const auto& c : {std::pair<const char*, const char*>{"PFEIL", "PFEIL.LGO"}, {"PF.SYM", "PF.SYM"}}) {
        const std::string typed = c.first;
        // Queued ahead of the command, since the dialog opens and closes within it. The typed name
        // is captured by value so that the step owns its copy.
        xvt_headless_push_step([typed](WINDOW dlg) {
            xvt_headless_type_id(dlg, 4, typed.c_str());
            xvt_headless_click_id(dlg, 1);
        });
        EXPECT_EQ(digi_menu_command(d, 1544), 1);
        const std::string file = logos + "/" + c.second;
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in.good()) << file;
        const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Also makes the header reads at 28 and 32 below stay inside the buffer.
        ASSERT_GT(b.size(), 128u);
        const int32_t size = le32_at(b, 28), at = le32_at(b, 32);
        ASSERT_GT(size, 0) << "a preview picture";
        // The picture has to lie wholly within the file, otherwise the write below would read past
        // the buffer.
        ASSERT_LE(size_t(at) + size_t(size), b.size());
        const std::string bmp = root + "/digisym-preview.bmp";
        // The unnamed stream is closed at the end of the statement, so the picture is complete on
        // disk before Python opens it.
        std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(b.data() + at), size);
        // Error output is joined to the normal output, so the reason for a failed import ends up
        // in line and in the skip message.
        const std::string cmd = "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + bmp +
                                "'); im.load(); print(im.size[0], im.size[1])\" 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        char line[200] = "";
        if (p && !std::fgets(line, sizeof line, p)) line[0] = 0;
        const int rc = p ? pclose(p) : -1;
        // A failing Python run skips the test on a developer's machine. With CI set it goes on to
        // the comparison, which then fails.
        if (rc != 0 && std::getenv("CI") == nullptr) GTEST_SKIP() << "no Pillow: " << line;
        EXPECT_STREQ(line, "150 100\n");
    }
    font_exit();
    std::snprintf(app_dir_table[DIR_SYMBOLS], 256, "%s", saved.c_str());
}


TEST_F(DigiSym, ACancelledSymbolDialogLeavesTheEditorAsItWas)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    DocObject* edited = digi_state()->object;
    DocObject* current = d->current_object;
    const std::vector<Points> before = all_loops();
    const int steps = d->undo->count;
    xvt_headless_clear_shown();
    // Button 2 cancels, where the writing test confirms with button 1.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(digi_menu_command(d, 1543), 1);
    // An ASSERT, because front() below must not be called on an empty list.
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().front().rid, 135);
    EXPECT_EQ(digi_state()->object, edited);
    EXPECT_EQ(d->current_object, current);
    // table_difference describes the first mismatch in words, so an empty string means the loops
    // are equal.
    EXPECT_EQ(table_difference(all_loops(), before), "");
    EXPECT_EQ(d->undo->count, steps);
}

}  // namespace
