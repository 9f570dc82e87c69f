// The helpers of the class dialogs: the strict number exchange, number
// texts, snapping, menus, bit runs, reading lines, free disk space and the
// guarded clearing of directories.
#include "core/classhelp.h"
#include "tests/support/files.h"

#include "../support/need_tool.h"
#include "../support/run_tool.h"
#include "core/ini.h"
#include "core/tempfile.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

TEST(ClassHelp, TheExchangeAcceptsOnlyWhatItRebuilds)
{
    // With three decimals asked for, "12.5678" comes back as 12.567: further digits are cut, not
    // rounded. A comma may stand for the point, and outer blanks, leading zeros and a bare leading
    // point pass. A lone sign, a second point, an exponent or trailing letters refuse the whole
    // text instead of giving the number read so far.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"-0.5", true, -0.5},     {".5", true, 0.5},        {"12,5", true, 12.5},    {"007", true, 7},
        {"12.5678", true, 12.567}, {" 3 ", true, 3},        {"10.0", true, 10},      {"0", true, 0},
        {"0.000", true, 0},       {"-12", true, -12},       {"1.2.3", false, 0},     {"1e5", false, 0},
        {"12abc", false, 0},      {"1..2", false, 0},       {"", false, 0},          {"-", false, 0},
        {"abc", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects 99, so an accepted text that leaves v unwritten fails the comparison
        // below.
        double v = 99;
        EXPECT_EQ(ddx_double_parse(c.text, 3, &v), c.ok) << c.text;
        // For a refused text only the answer is checked; what v then holds is left open.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(ClassHelp, NumberTexts)
{
    // The last argument strips trailing zeros, so -2.50 becomes -2.5 and 3.000 loses its separator
    // as well. A null separator writes a point.
    EXPECT_EQ(double_to_text(-2.5, 2, nullptr, false), "-2.50");
    EXPECT_EQ(double_to_text(-2.5, 2, nullptr, true), "-2.5");
    EXPECT_EQ(double_to_text(12.5, 3, ".", false), "12.500");
    EXPECT_EQ(double_to_text(0.05, 3, ".", false), "0.050");
    EXPECT_EQ(double_to_text(3.0, 3, ",", true), "3");
    EXPECT_EQ(double_to_text(1.25, 2, ",", false), "1,25");
    EXPECT_EQ(i64_to_text(-255, 10), "-255");
    EXPECT_EQ(i64_to_text(255, 16), "ff");
    // Base 10 keeps the minus sign, but base 16 writes the 64 bits of the value, so -1 becomes
    // sixteen f digits. Base 1 has no digits to write with and gives an empty text.
    EXPECT_EQ(i64_to_text(-1, 16), "ffffffffffffffff");
    EXPECT_EQ(i64_to_text(5, 1), "");
    EXPECT_DOUBLE_EQ(parse_double_locale("2.75"), 2.75);
}

TEST(ClassHelp, SnapsKeepTheIntegerPart)
{
    // 28.575 mm / 25.4 is 1.125 inch, already a multiple of 0.125.
    EXPECT_DOUBLE_EQ(mm_to_inch_snap(28.575, 0.125), 1.125);
    EXPECT_DOUBLE_EQ(value_snap(2.26, 0.25), 2.25);
    EXPECT_DOUBLE_EQ(value_snap(-2.26, 0.25), -2.25);
    // The fraction 0.13 is 0.52 steps of 0.25, which rounds up to one step: 2.25. For -2.26 above,
    // the same rounding works on the magnitude and the sign stays.
    EXPECT_DOUBLE_EQ(value_snap(2.13, 0.25), 2.25);
    // A step of 0 switches snapping off and leaves the plain conversion.
    EXPECT_DOUBLE_EQ(inch_to_mm_snap(1.0, 0), 25.4);
    EXPECT_DOUBLE_EQ(value_snap(7.3, 0), 7.3);
}

ResMenuNode item(MENU_TAG tag, const char* text)
{
    ResMenuNode n;
    n.tag = tag;
    n.text = text;
    return n;
}

ResMenuNode separator()
{
    ResMenuNode n;
    n.separator = true;
    return n;
}

std::string shape(const MenuList& m)
{
    std::string s;
    for (const ResMenuNode& n : m) {
        s += n.separator ? "-" : n.text;
        // A node counts as a submenu by its flag or by its children. The flag is what lets an
        // empty submenu show as "S{}" and differ from the plain entry "S".
        if (n.submenu || !n.children.empty()) s += "{" + shape(n.children) + "}";
        // The blank follows the last entry too, which is why the expected texts end in one.
        s += " ";
    }
    return s;
}

TEST(ClassHelp, MenusAreSearchedAndTidied)
{
    // Separators at either end go and a double one shrinks to one, so "- A - - B -" becomes "A -
    // B".
    MenuList m = {separator(), item(1, "A"), separator(), separator(), item(2, "B"), separator()};
    EXPECT_EQ(menu_prune_separators(&m), 1);
    EXPECT_EQ(shape(m), "A - B ");
    ResMenuNode sub = item(0, "Sub");
    sub.children = {separator(), item(7, "C"), separator()};
    // The list takes a copy of sub, so the pruning below changes m[3] and not sub itself.
    m.push_back(sub);
    EXPECT_EQ(menu_prune_separators(&m), 1);
    EXPECT_EQ(shape(m), "A - B Sub{C } ") << "submenus too";

    int at = -1;
    // The search answers with the list that holds the entry and puts the position within that list
    // into at. "C" stands at 0 because pruning took the separator before it.
    EXPECT_EQ(menu_find_id(&m, 7, &at), &m[3].children);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(menu_find_text(&m, "B", &at), &m);
    // Separators count as positions: "A" is 0, "-" is 1, "B" is 2.
    EXPECT_EQ(at, 2);
    EXPECT_EQ(menu_find_text(&m, "b", &at), nullptr) << "texts compare exactly";
    // Here the list itself is looked for: the answer is the list with the entry that owns it, and
    // at is that entry's position.
    EXPECT_EQ(menu_find_parent(&m, &m[3].children, &at), &m);
    EXPECT_EQ(at, 3);

    // Removing the entry of a submenu, wherever it is.
    EXPECT_EQ(menu_remove_submenu(&m, &m[3].children), 1);
    EXPECT_EQ(shape(m), "A - B ");
    // A list that is no submenu of m removes nothing, which the 0 reports.
    MenuList elsewhere;
    EXPECT_EQ(menu_remove_submenu(&m, &elsewhere), 0);
    // The answer is 1 while entries are left and 0 for a list that ends up empty; a null list
    // counts as 1.
    EXPECT_EQ(menu_prune_empty(&m), 1);
    MenuList empty;
    EXPECT_EQ(menu_prune_empty(&empty), 0);
    EXPECT_EQ(menu_prune_empty(nullptr), 1);
}

// A menu tree from the form shape() writes: names, "-" for separators,
// "{...}" after a name for its submenu.
MenuList tree(const char*& s)
{
    MenuList m;
    // Tags start at 1 again in each nested list, so within a whole tree only the texts tell
    // entries apart.
    MENU_TAG tag = 1;
    // A closing brace ends the loop but is not consumed; the call that met the opening brace steps
    // over it. As s is a reference, all levels of the recursion move the same cursor.
    while (*s && *s != '}') {
        if (*s == ' ') {
            ++s;
            continue;
        }
        if (*s == '-') {
            m.push_back(separator()), ++s;
            continue;
        }
        std::string name;
        while (*s && *s != ' ' && *s != '{' && *s != '}') name += *s++;
        ResMenuNode n = item(tag++, name.c_str());
        if (*s == '{') {
            // The flag is set even when nothing stands between the braces; without it "S{}" would
            // become a plain entry and would not be pruned.
            n.submenu = true;
            n.children = tree(++s);
            if (*s == '}') ++s;
        }
        m.push_back(n);
    }
    return m;
}

TEST(ClassHelp, EmptySubmenusArePruned)
{
    struct Case {
        const char* menu;
        const char* pruned;
        int result;
    } cases[] = {
        {"A B", "A B ", 1},
        {"A S{} B", "A B ", 1},                 // empty from the start
        {"S{T{} U{}}", "", 0},                  // empty only after pruning
        {"S{T{V{}} C} D{}", "S{C } ", 1},       // deep, the rest kept
        {"S{-} T{T1{} -}", "S{- } T{- } ", 1},  // separators are entries
        {"S{}", "", 0},
        {"", "", 0},
        {"X{Y{Z{}}} A X2{} Y2{Z2{}}", "A ", 1},  // from the last entry to the first
    };
    for (const Case& c : cases) {
        // tree() moves its cursor along, so it gets a copy and c.menu stays whole for the failure
        // messages.
        const char* s = c.menu;
        MenuList m = tree(s);
        EXPECT_EQ(menu_prune_empty(&m), c.result) << c.menu;
        EXPECT_EQ(shape(m), c.pruned) << c.menu;
    }
    EXPECT_EQ(menu_prune_empty(nullptr), 1);
}

TEST(ClassHelp, SubmenusKeepTheirKindThroughTheToolkit)
{
    // An empty submenu stays a submenu in the toolkit's arrays and back,
    // and a resource popup without entries is one.
    const char* s = "A S{} T{B}";
    MenuList m = tree(s);
    MENU_ITEM* items = res_menu_items(m);
    ASSERT_NE(items, nullptr);
    // In the toolkit's array the child pointer carries the kind: null for a plain entry, non-null
    // for a submenu, even one without entries.
    EXPECT_EQ(items[0].child, nullptr);
    EXPECT_NE(items[1].child, nullptr);
    MenuList back = res_menu_nodes(items);
    // back is used after this call, so its nodes must not point into the freed array.
    xvt_res_free_menu_tree(items);
    EXPECT_EQ(shape(back), "A S{} T{B } ");
    EXPECT_EQ(menu_prune_empty(&back), 1);
    EXPECT_EQ(shape(back), "A T{B } ");

    std::string err;
    ASSERT_TRUE(res_parse("menu 31990\n  popup 1 \"Leer\"\n  end\n  item 2 \"B\"\nend\n", "test", err)) << err;
    const MenuList* res = res_find_menu(31990);
    ASSERT_NE(res, nullptr);
    // The stored menu is only lent as const; pruning works on a copy and leaves the resource as it
    // was parsed.
    MenuList copy = *res;
    EXPECT_EQ(shape(copy), "Leer{} B ");
    EXPECT_EQ(menu_prune_empty(&copy), 1);
    EXPECT_EQ(shape(copy), "B ");
}

TEST(ClassHelp, BitRuns)
{
    // Mode 2 only sets: a zero run leaves every destination bit as it was.
    uint8_t dst[2] = {0xFF, 0xA5};
    const uint8_t zeros[2] = {0, 0};
    bits_copy(BITS_OR, dst, zeros, 0, 0, 16);
    EXPECT_EQ(dst[0], 0xFF);
    EXPECT_EQ(dst[1], 0xA5);
    const uint8_t src[2] = {0xF0, 0x0F};
    // Positions count from the high bit, destination before source: bits 0..3 of 0xF0 go to bits
    // 4..7, and 0xA5 | 0x0F is 0xAF.
    bits_copy(BITS_OR, dst + 1, src, 4, 0, 4);  // 1111 into the low nibble
    EXPECT_EQ(dst[1], 0xAF);
    // Mode 1 copies ones and zeros across a byte border.
    uint8_t out[2] = {0xFF, 0xFF};
    // The destination starts at bit 6, so the two ones land in the last bits of out[0] and the two
    // zeros in the first bits of out[1]: 0xFF becomes 0x3F.
    bits_copy(BITS_COPY, out, src, 6, 2, 4);  // bits 2..5 of src: 1 1 0 0
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0x3F);
    // Other modes do nothing; a negative position uses up count.
    uint8_t none[1] = {0};
    bits_copy(3, none, src, 0, 0, 8);
    EXPECT_EQ(none[0], 0);
    bits_copy(BITS_COPY, none, src, -2, 0, 4);  // two bits left: 1 1 at 0 and 1
    EXPECT_EQ(none[0], 0xC0);
}

class TempDir : public ::testing::Test {
  protected:
    std::string dir_;
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek_chXXXXXX";
        // mkdtemp writes the final name over the X's in place, so tmpl holds the real path only
        // after this call, and dir_ is set only then.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        // Allowed directories are not kept in the fixture and would outlive this test, so they are
        // dropped here.
        dir_clear_forget_allowed();
        int st = 0;
        run_tool::run_output("rm -rf " + run_tool::shell_quoted(dir_), &st);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next call reads it.
    void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    bool exists(const std::string& path)
    {
        struct stat st;
        // lstat looks at the link itself: a removed link is seen as gone even though its target is
        // still there.
        return lstat(path.c_str(), &st) == 0;
    }
};

TEST_F(TempDir, LinesEndAtTheirBreaks)
{
    write(dir_ + "/t.txt", "abc\r\ndef\nlast");
    FILE* f = std::fopen((dir_ + "/t.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[64];
    // The answer is the length without the break, be it "\r\n" or "\n"; the last line needs no
    // break to be read.
    EXPECT_EQ(file_read_line(f, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(file_read_line(f, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "def");
    EXPECT_EQ(file_read_line(f, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "last");
    std::fclose(f);
}

TEST_F(TempDir, StartDirPrefixesRelativePaths)
{
    write(dir_ + "/other.ini", "[Settings]\nStartDir=/data/\n[Mine]\nStartDir=/mine/\n");
    const std::string file = dir_ + "/other.ini";
    // An empty path stays empty and an absolute one stays as it is; only a relative one gets
    // StartDir in front. An empty section name reads [Settings].
    EXPECT_EQ(resolve_start_dir("", "", file.c_str()), "");
    EXPECT_EQ(resolve_start_dir("/abs/x", "", file.c_str()), "/abs/x");
    EXPECT_EQ(resolve_start_dir("rel/x", "", file.c_str()), "/data/rel/x");
    EXPECT_EQ(resolve_start_dir("r", "Mine", file.c_str()), "/mine/r");
}

// Only the program's own directories are cleared, and a link goes without
// what it points to.
TEST_F(TempDir, ClearingIsGuardedAndLeavesLinkTargets)
{
    const std::string own = dir_ + "/spool", outside = dir_ + "/user";
    dir_create_all((own + "/sub/deeper").c_str());
    dir_create_all(outside.c_str());
    write(own + "/a.spo", "x");
    write(own + "/sub/b.spo", "y");
    write(outside + "/keep.txt", "precious");
    // One link leads to a file and one to a directory outside. Clearing must remove both as
    // entries and not walk through them to keep.txt.
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (own + "/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (own + "/dirlink").c_str()), 0);

    for (const char* refused : {"", "/", "spool", "/etc"}) EXPECT_EQ(dir_clear(refused, true), -1) << refused;
    EXPECT_EQ(dir_clear(own.c_str(), true), -1) << "not one of the program's directories";
    dir_clear_allow(own.c_str());
    EXPECT_EQ(dir_clear(outside.c_str(), true), -1);
    // As text this path begins with the allowed directory, yet it names the one outside, so
    // comparing prefixes would not be enough.
    EXPECT_EQ(dir_clear((own + "/../user").c_str(), true), -1) << "the real path counts";

    // Files and links go in this pass, also the link to a directory; only real subdirectories wait
    // for the recursive call below.
    EXPECT_EQ(dir_clear(own.c_str(), false), 0);
    EXPECT_FALSE(exists(own + "/a.spo"));
    EXPECT_TRUE(exists(own + "/sub/b.spo")) << "without recursion subdirectories stay";
    EXPECT_FALSE(exists(own + "/link"));
    EXPECT_FALSE(exists(own + "/dirlink"));
    EXPECT_TRUE(exists(outside + "/keep.txt"));
    EXPECT_EQ(dir_clear(own.c_str(), true), 0);
    EXPECT_FALSE(exists(own + "/sub"));
    EXPECT_TRUE(exists(own)) << "the directory itself stays";
    EXPECT_TRUE(exists(outside + "/keep.txt"));
}

// The free space agrees with df on the same directory: on a small tmpfs
// made for the test where we may mount, else on the test's directory.
TEST_F(TempDir, FreeSpaceAgreesWithDf)
{
    NEED_TOOL(run_tool::on_path("df"), "df (package coreutils)");
    const std::string mnt = dir_ + "/mnt";
    ASSERT_EQ(mkdir(mnt.c_str(), 0700), 0);
    // Mounting needs root and can fail even then; in both cases the test goes on with its own
    // directory.
    const bool mounted = geteuid() == 0 && mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=8m") == 0;
    const std::string at = mounted ? mnt : dir_;
    // 3 of the 8 MiB are filled, which gives the upper limit of 5 checked at the end.
    if (mounted) write(mnt + "/fill", std::string(3 * 1048576, 'x'));
    int status = 0;
    const std::string out = run_tool::run_output("df --output=avail -B1M " + run_tool::shell_quoted(at), &status);
    const long long mine = disk_free_mb(at.c_str());
    // The unmount comes before the first ASSERT that could follow it: a failing ASSERT leaves the
    // test at once and would leave the mount behind.
    if (mounted) umount(mnt.c_str());
    ASSERT_EQ(status, 0);
    const size_t nl = out.find('\n');
    ASSERT_NE(nl, std::string::npos);
    // df prints a heading first; the number stands on the second line, and atoll skips the blanks
    // before it.
    const long long df = std::atoll(out.c_str() + nl + 1);
    // The two may round differently, and other programs may write between the readings, so a
    // difference of 1 MiB is let through.
    EXPECT_LE(std::llabs(mine - df), 1) << "df says " << df;
    if (mounted) {
        EXPECT_LE(mine, 5);
    }
    EXPECT_EQ(disk_free_mb("/no/such/dir"), 0);
}

}  // namespace
