// Feeds arbitrary bytes to the .FNT reader in both byte orders, writes what
// it read and reads that back, lets the spacing editor's sample and table
// work on it, and opens the bytes as a font file through
// the .FNT glyph driver, asking it for every character's glyph, points and
// spacing, and writes a letter into what it read.
#include "fonts/drivers/fnt.h"
#include "fonts/fntfile.h"
#include "fonts/fontinfo.h"
#include "fonts/spacesample.h"
#include "fonts/spacewin.h"
#include "fonts/spacing.h"
#include "platform/os/bytes.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// A letter and the kerning table written into the font as letter writing
// does; the result must read back.
static void write_a_letter(FntFile font)
{
    LetterDraft l;
    l.character = 'A';
    l.width = 15;
    l.height = 20;
    l.xmax = 10;
    l.ymax = 18;
    l.loops = {{{1, 0, 0}, {3, 10, 0}, {4, 10, 18}, {2, 0, 18}}};
    if (fnt_put_glyph(&font, l) != 0) return;
    fnt_kerning_compute(&font, 1, FntCharMap['A']);
    ByteWriter w;
    fnt_write(font, FNT_LITTLE_ENDIAN, w);
    BufferReader r(w.data().data(), w.size());
    FntFile back;
    std::string why;
    if (!fnt_read(r, FNT_LITTLE_ENDIAN, &back, &why)) __builtin_trap();
}

// What the spacing editor does with a font's index and kerning table: the
// sample's scale, every letter's points with curve runs, and the table
// taken into a table of another glyph count.
static void edit_spacing(const FntFile& font)
{
    FontInfoTable t;
    t.count = int32_t(font.index.size());
    t.index = font.index;
    t.kerning = font.kerning;
    SpacingEditor e;
    e.font = t;
    e.sample = RCT{192, 5, 600, 700};
    spe_sample_scale(&e);
    static PictOutlinePoint points[4 * (32767 + 10)];
    for (int c = 0; c < 256; ++c) {
        const uint8_t ch[2] = {uint8_t(c), uint8_t('A')};
        spe_glyph_points(font, &t, ch, 2, e.scale > 0 ? e.scale : 0.01, 3, points, int(std::size(points)));
    }
    FontInfoTable other;
    other.count = FNT_CHARS_CREATED;
    other.kerning.assign(size_t(other.count) * size_t(other.count), 1);
    spe_take_kerning(&other, t);
    spe_take_kerning(&t, other);
}

static void read_both_orders(const uint8_t* data, size_t size)
{
    for (FntByteOrder order : {FNT_LITTLE_ENDIAN, FNT_BIG_ENDIAN}) {
        BufferReader r(data, size);
        FntFile font;
        std::string why;
        if (!fnt_read(r, order, &font, &why)) continue;
        ByteWriter w;
        fnt_write(font, order, w);
        BufferReader again(w.data().data(), w.size());
        FntFile back;
        if (!fnt_read(again, order, &back, &why)) __builtin_trap();  // what we write we must read
        edit_spacing(font);
        write_a_letter(font);
    }
}

static void serve_every_glyph(const char* path)
{
    FntOpenFont* font = fnt_open(path);
    if (!font) return;
    static GlyphPoint points[40000];
    for (int c = 0; c < 256; ++c) {
        char ch[2] = {char(c), 0};
        GlyphInfo info{};
        if (fnt_glyph_info(font, ch, &info) != 0) continue;
        for (int first = 0; first < info.point_count;) {
            int count = 1000;
            if (fnt_glyph_points(font, ch, points, first, &count) != 0 || count <= 0) break;
            first += count;
        }
        double d;
        fnt_pair_spacing(font, ch, "A", &d);
    }
    fnt_close(font);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    read_both_orders(data, size);
    static const std::string path = fuzz_temp_dir() + "/fuzz_fnt_" + std::to_string(getpid()) + ".FNT";
    if (!fuzz_write_file(path.c_str(), data, size)) return 0;
    serve_every_glyph(path.c_str());
    std::remove(path.c_str());
    return 0;
}
