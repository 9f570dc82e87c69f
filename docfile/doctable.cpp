// Document files: the table of the records that store one field.
#include "docfile/doctable.h"

#include "document/object.h"
#include "document/doccontext.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace {

// Maps record tags to fields of the document, the sheet or an object, so that writer and reader
// can move plain values without code for each tag. The macros turn a member into a byte offset,
// the rows collect these, and a byte index built from the rows at compile time lets doc_field find
// a row with one array access. Tags that have no row need code of their own or are old ones that
// doc_tag_dropped names. Nothing here changes at run time. Offsets are cast to 16 bits, so a
// mapped member must start below byte 65536 of its struct.
#define DOC_ROW(tag, member, count, flags) {tag, DOCF_DOC, DOCF_ANY_TYPE, uint16_t(offsetof(DocContext, member)), count, flags}
// The sheet is a DocObject too, so its rows hold the same offsets as object rows:
// TAG_SHEET_FRAME_STYLE and TAG_FRAME_STYLE both lead to tail.frame.frame_style. Only the scope
// tells which object is meant.
#define SHEET_ROW(tag, member, count, flags) \
    {tag, DOCF_SHEET, OBJ_FRAME, uint16_t(offsetof(DocObject, member)), count, flags}
// The types argument guards the tail members: doc_field_applies compares it with the object's
// type, and a row with the wrong type would address another type's data.
#define OBJ_ROW(tag, types, member, count, flags) \
    {tag, DOCF_OBJECT, types, uint16_t(offsetof(DocObject, member)), count, flags}

// Set on every sheet row and on no document row, so a peek still gets the page size but leaves the
// sheet's fields alone.
constexpr uint16_t NOT_PEEK = DOCF_NOT_PEEK;

}  // namespace

// The element type comes from the tag, so tag, member and count must agree. TAG_PAGE_MARGINS is
// 0xE204, type 2, a double: its count of 4 covers 32 bytes from margin_top on, which is why the
// four margins must stay adjacent in DocContext. TAG_OBJ_POSITION is 0xD503, type 5, one DPoint of
// 16 bytes, so x must directly follow y. Rows may be reordered freely, since the index is rebuilt
// from them, but each tag may have only one row.
constexpr DocField doc_rows[] = {
    // The document.
    DOC_ROW(TAG_PAGE_WIDTH, page_width, 1, 0),
    DOC_ROW(TAG_PAGE_HEIGHT, page_height, 1, 0),
    DOC_ROW(TAG_PAGE_MARGINS, margin_top, 4, 0),  // top, bottom, left, right follow each other
    DOC_ROW(TAG_UNIT, unit, 1, 0),
    DOC_ROW(TAG_DRAW_MODE, draw_mode, 1, DOCF_BIG_SHIFTED),
    DOC_ROW(TAG_SHEET, sheet_in_use, 1, 0),
    DOC_ROW(TAG_EDITOR, creator, DOC_CREATOR_LEN, 0),
    DOC_ROW(TAG_DATE, created, DOC_DATE_LEN, 0),
    // Taken as 20 characters, as the editor name.
    DOC_ROW(TAG_VERSION, saved_version, DOC_CREATOR_LEN, 0),

    // The sheet: a frame object.
    SHEET_ROW(TAG_SHEET_FRAME_STYLE, tail.frame.frame_style, 1, DOCF_SHIFTED | NOT_PEEK),
    SHEET_ROW(TAG_SHEET_FRAME_LINES, tail.frame.frame_param, 1, NOT_PEEK),
    SHEET_ROW(TAG_SHEET_FRAME_DISTS, tail.frame.frame_values, 3, NOT_PEEK),
    SHEET_ROW(TAG_SHEET_FRAME_A, tail.frame.frame_extra_a, 1, NOT_PEEK),
    SHEET_ROW(TAG_SHEET_FRAME_B, tail.frame.frame_extra_b, 1, NOT_PEEK),
    SHEET_ROW(TAG_SHEET_COLOUR_NAME, color_spec.name, COLORSPEC_NAME_SIZE, NOT_PEEK | DOCF_BIG_MODEL),
    SHEET_ROW(TAG_SHEET_COLOUR_C, color_spec.c, 1, NOT_PEEK),
    SHEET_ROW(TAG_SHEET_COLOUR_M, color_spec.m, 1, NOT_PEEK),
    SHEET_ROW(TAG_SHEET_COLOUR_Y, color_spec.y, 1, NOT_PEEK),
    SHEET_ROW(TAG_SHEET_COLOUR_K, color_spec.k, 1, NOT_PEEK),
    SHEET_ROW(TAG_SHEET_COLOUR_MODEL, color_spec.model, 1, NOT_PEEK),
    SHEET_ROW(TAG_SHEET_COLOUR_VALUE, color_spec.value, 1, NOT_PEEK),
    SHEET_ROW(TAG_SHEET_COLOUR_SOURCE, color_spec.source, COLORSPEC_SOURCE_SIZE, NOT_PEEK),

    // Every object.
    OBJ_ROW(TAG_OBJ_ID, DOCF_ANY_TYPE, id, 1, DOCF_CLEARED),
    OBJ_ROW(TAG_OBJ_GROUP_ID, DOCF_ANY_TYPE, group_id, 1, DOCF_CLEARED),
    OBJ_ROW(TAG_OBJ_PARTNER_ID, DOCF_ANY_TYPE, partner_id, 1, DOCF_CLEARED),
    OBJ_ROW(TAG_OBJ_FLAGS, DOCF_ANY_TYPE, flags, 1, DOCF_CLEARED),
    OBJ_ROW(TAG_OBJ_FLAGS2, DOCF_ANY_TYPE, flags2, 1, 0),
    OBJ_ROW(TAG_OBJ_POSITION, DOCF_ANY_TYPE, y, 1, 0),  // {y, x}
    OBJ_ROW(TAG_OBJ_WIDTH, DOCF_ANY_TYPE, width, 1, 0),
    OBJ_ROW(TAG_OBJ_HEIGHT, DOCF_ANY_TYPE, height, 1, 0),
    OBJ_ROW(TAG_OBJ_WIDTH_FACTOR, DOCF_ANY_TYPE, width_factor, 1, 0),
    OBJ_ROW(TAG_OBJ_ALIGN, DOCF_ANY_TYPE, text_align, 1, DOCF_SHIFTED),
    OBJ_ROW(TAG_OBJ_ROTATION, DOCF_ANY_TYPE, rotation, 1, 0),
    OBJ_ROW(TAG_OBJ_SLANT, DOCF_ANY_TYPE, slant, 1, 0),
    OBJ_ROW(TAG_OBJ_MIRROR_X, DOCF_ANY_TYPE, mirror_x, 1, 0),
    OBJ_ROW(TAG_OBJ_MIRROR_Y, DOCF_ANY_TYPE, mirror_y, 1, 0),
    OBJ_ROW(TAG_OBJ_CONTOUR_OWN, DOCF_ANY_TYPE, contour_mode, 1, 0),
    OBJ_ROW(TAG_OBJ_CONTOUR_ON, DOCF_ANY_TYPE, contour_on, 1, 0),
    OBJ_ROW(TAG_OBJ_CONTOUR_DISTS, DOCF_ANY_TYPE, contour_dist, 5, 0),
    OBJ_ROW(TAG_OBJ_CONTOUR_CORNERS, DOCF_ANY_TYPE, contour_corner_limit, 1, 0),
    OBJ_ROW(TAG_OBJ_FOUR_CORNER, DOCF_ANY_TYPE, freeform, 1, 0),
    OBJ_ROW(TAG_OBJ_CORNERS, DOCF_ANY_TYPE, corners, 4, 0),
    OBJ_ROW(TAG_OBJ_PERSPECTIVE, DOCF_ANY_TYPE, perspective, 1, 0),
    OBJ_ROW(TAG_OBJ_PERSP_A, DOCF_ANY_TYPE, persp_angle_a, 1, 0),
    OBJ_ROW(TAG_OBJ_PERSP_B, DOCF_ANY_TYPE, persp_angle_b, 1, 0),
    OBJ_ROW(TAG_OBJ_COLOUR_NAME, DOCF_ANY_TYPE, color_spec.name, COLORSPEC_NAME_SIZE, DOCF_BIG_MODEL),
    OBJ_ROW(TAG_OBJ_COLOUR_C, DOCF_ANY_TYPE, color_spec.c, 1, 0),
    OBJ_ROW(TAG_OBJ_COLOUR_M, DOCF_ANY_TYPE, color_spec.m, 1, 0),
    OBJ_ROW(TAG_OBJ_COLOUR_Y, DOCF_ANY_TYPE, color_spec.y, 1, 0),
    OBJ_ROW(TAG_OBJ_COLOUR_K, DOCF_ANY_TYPE, color_spec.k, 1, 0),
    OBJ_ROW(TAG_OBJ_COLOUR_MODEL, DOCF_ANY_TYPE, color_spec.model, 1, 0),
    OBJ_ROW(TAG_OBJ_COLOUR_VALUE, DOCF_ANY_TYPE, color_spec.value, 1, 0),
    OBJ_ROW(TAG_OBJ_COLOUR_SOURCE, DOCF_ANY_TYPE, color_spec.source, COLORSPEC_SOURCE_SIZE, 0),
    OBJ_ROW(TAG_OBJ_FIT, DOCF_ANY_TYPE, fit_options, 1, 0),
    OBJ_ROW(TAG_OBJ_SPHERE, DOCF_ANY_TYPE, sphere, 1, 0),
    OBJ_ROW(TAG_OBJ_SPHERE_A, DOCF_ANY_TYPE, sphere_width, 1, 0),
    OBJ_ROW(TAG_OBJ_SPHERE_B, DOCF_ANY_TYPE, sphere_height, 1, 0),
    OBJ_ROW(TAG_OBJ_ARC_RADIUS, DOCF_ANY_TYPE, arc_radius, 1, 0),
    OBJ_ROW(TAG_OBJ_ARC_ANGLE, DOCF_ANY_TYPE, arc_angle, 1, 0),
    OBJ_ROW(TAG_OBJ_NAME, DOCF_ANY_TYPE, name, sizeof(DocObject::name), 0),
    OBJ_ROW(TAG_OBJ_NAME2, DOCF_ANY_TYPE, style_name, sizeof(DocObject::style_name), 0),

    // Frames.
    OBJ_ROW(TAG_FRAME_STYLE, OBJ_FRAME, tail.frame.frame_style, 1, DOCF_SHIFTED),
    OBJ_ROW(TAG_FRAME_LINES, OBJ_FRAME, tail.frame.frame_param, 1, 0),
    OBJ_ROW(TAG_FRAME_DISTS, OBJ_FRAME, tail.frame.frame_values, 3, 0),
    OBJ_ROW(TAG_FRAME_A, OBJ_FRAME, tail.frame.frame_extra_a, 1, 0),
    OBJ_ROW(TAG_FRAME_B, OBJ_FRAME, tail.frame.frame_extra_b, 1, 0),
    // Symbols (and, for the box, point data).
    OBJ_ROW(TAG_LOGO_MIN_X, DOCF_SYMBOL_TYPES, tail.sym.src_box[0], 1, 0),
    OBJ_ROW(TAG_LOGO_MIN_Y, DOCF_SYMBOL_TYPES, tail.sym.src_box[1], 1, 0),
    OBJ_ROW(TAG_LOGO_MAX_X, DOCF_SYMBOL_TYPES, tail.sym.src_box[2], 1, 0),
    OBJ_ROW(TAG_LOGO_MAX_Y, DOCF_SYMBOL_TYPES, tail.sym.src_box[3], 1, 0),
    OBJ_ROW(TAG_LOGO_GLYPH, DOCF_SYMBOL_TYPES, tail.sym.symbol_name, sizeof(ObjSymbolTail::symbol_name), 0),
    // Point data.
    OBJ_ROW(TAG_VECTOR_PATH_INT, DOCF_SYMBOL_TYPES, tail.sym.src_flags, 1, 0),
    OBJ_ROW(TAG_VECTOR_PATH_DOUBLE, DOCF_SYMBOL_TYPES, tail.sym.src_value, 1, 0),
    // Bitmaps: the file's folder, and its width, height and bits per pixel.
    OBJ_ROW(TAG_BITMAP_DIR, OBJ_BITMAP, tail.bmp.dir, sizeof(ObjBitmapTail::dir), 0),
    OBJ_ROW(TAG_BITMAP_WIDTH, OBJ_BITMAP, tail.bmp.image_a, 1, 0),
    OBJ_ROW(TAG_BITMAP_HEIGHT, OBJ_BITMAP, tail.bmp.image_b, 1, 0),
    OBJ_ROW(TAG_BITMAP_BITS, OBJ_BITMAP, tail.bmp.image_c, 1, 0),
    // Placed documents.
    OBJ_ROW(TAG_DOCREF_DIR, OBJ_DOCREF, tail.docref.dir, sizeof(ObjDocrefTail::dir), 0),
    OBJ_ROW(TAG_DOCREF_WIDTH, OBJ_DOCREF, tail.docref.ref_width, 1, 0),
    OBJ_ROW(TAG_DOCREF_HEIGHT, OBJ_DOCREF, tail.docref.ref_height, 1, 0),
    // Groups.
    OBJ_ROW(TAG_GROUP_WIDTH, OBJ_GROUP, tail.group.ref_width, 1, 0),
    OBJ_ROW(TAG_GROUP_HEIGHT, OBJ_GROUP, tail.group.ref_height, 1, 0),
    // Plug-in objects.
    OBJ_ROW(TAG_PLUGIN_A, OBJ_PLUGIN, tail.plug.plugin_value_a, 1, 0),
    OBJ_ROW(TAG_PLUGIN_B, OBJ_PLUGIN, tail.plug.plugin_value_b, 1, 0),
};

#undef DOC_ROW
#undef SHEET_ROW
#undef OBJ_ROW

namespace {

// Row index + 1 by tag (0: no row), built when compiling.
constexpr std::array<uint8_t, 0x10000> make_row_index()
{
    // A row is stored as its index + 1 and 0 is taken for "no row". With 256 rows the last would
    // wrap to 0 and its tag would count as unknown.
    static_assert(std::size(doc_rows) < 255, "the index holds bytes");
    // The zero fill is what makes doc_field return null for a tag without a row.
    std::array<uint8_t, 0x10000> at{};
    // The first row, TAG_PAGE_WIDTH, puts 1 at 0xE201; doc_field reads that 1 and returns
    // doc_rows[0]. If two rows shared a tag, the later one would overwrite the earlier without any
    // message.
    for (size_t i = 0; i < std::size(doc_rows); ++i) at[doc_rows[i].tag & 0xFFFF] = uint8_t(i + 1);
    return at;
}

}  // namespace

// Takes 64 KB, one byte for each 16-bit tag, in exchange for a lookup without a search. Being
// constexpr, it is ready before any static constructor runs. A constexpr variable is normally
// local to its file; the extern declarations in the header give this one and doc_rows external
// linkage.
constexpr std::array<uint8_t, 0x10000> doc_row_index = make_row_index();

// Separates known but obsolete records from unknown ones. None of these tags has a row in
// doc_rows. The old box tags 0x9104 to 0x9107 give false here because their values are still used.
bool doc_tag_dropped(uint32_t tag)
{
    switch (tag) {
    case TAG_OLD_E10D:
    case TAG_OLD_E413:
    case TAG_OLD_D109:
    case TAG_OLD_D118:
    case TAG_OLD_C505:
    case TAG_OLD_9209:
    case TAG_OLD_980A:
        return true;
    default:
        // Both ends belong to the range, so 0x960B, 0x960D and 0x9610 are dropped.
        // TAG_POINTS_COUNT, 0x9608, lies just below it and must stay outside, as it is a current
        // record.
        return tag >= TAG_OLD_960B && tag <= TAG_OLD_9610;
    }
}
