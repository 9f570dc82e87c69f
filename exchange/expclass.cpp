// The export class table (see expclass.h).
#include "exchange/expclass.h"

#include "exchange/expbitmap.h"
#include "exchange/expwriters.h"

namespace {

// Keeps the export types as constant rows and finds them by id. Both lookups fall back to EPS
// instead of failing, so a caller that must tell an unknown id from EPS has to compare the row's
// id itself.
constexpr int32_t STR_LABEL_EPS = 2130;
constexpr int32_t STR_LABEL_DXF = 2131;
constexpr int32_t STR_LABEL_HPGL = 2160;

}  // namespace

// Each row has either a writer or a bitmap record, matching EXPT_VECTOR in its flags: 0x25 is
// vector, options and EPS, 0x5 vector and options, 0x8 quality. The ids must fill 0 to 15 without
// gaps, because the file filter is built by counting through them.
const ExportClass exp_classes[EXP_TYPE_COUNT] = {
    {"EPS", "EPS (*.EPS)|*.eps|", 0x25, 0, STR_LABEL_EPS, &exp_eps_writer, nullptr},
    {"DXF", "DXF (*.DXF)|*.dxf|", 0x5, 1, STR_LABEL_DXF, &exp_dxf_writer, nullptr},
    {"PGL", "HPGL (*.PGL)|*.pgl|", 0x5, 2, STR_LABEL_HPGL, &exp_hpgl_writer, nullptr},
    {"PLT", "HPGL (*.PLT)|*.plt|", 0x5, 4, STR_LABEL_HPGL, &exp_hpgl_writer, nullptr},
    {"HPG", "HPGL (*.HPG)|*.hpg|", 0x5, 6, STR_LABEL_HPGL, &exp_hpgl_writer, nullptr},
    {"PGL", "HPGL-ARC (*.PGL)|*.pgl|", 0x5, 3, STR_LABEL_HPGL, &exp_hpgl_arc_writer, nullptr},
    {"PLT", "HPGL-ARC (*.PLT)|*.plt|", 0x5, 5, STR_LABEL_HPGL, &exp_hpgl_arc_writer, nullptr},
    {"HPG", "HPGL-ARC (*.HPG)|*.hpg|", 0x5, 7, STR_LABEL_HPGL, &exp_hpgl_arc_writer, nullptr},
    {"JPG", "JPG (*.JPG)|*.jpg|", 0x8, 9, 0, nullptr, &exp_jpg_bitmap},
    {"PDF", "Adobe-PDF (*.PDF)|*.pdf|", 0x8, 10, 0, nullptr, &exp_pdf_bitmap},
    {"TIF", "TIF (*.TIF)|*.tif|", 0x8, 11, 0, nullptr, &exp_tif_bitmap},
    {"TIF-LZW", "TIF-LZW (*.TIF)|*.tif|", 0x8, 12, 0, nullptr, &exp_tif_lzw_bitmap},
    {"GIF", "GIF (*.GIF)|*.gif|", 0x8, 13, 0, nullptr, &exp_gif_bitmap},
    {"PSD", "Photoshop-PSD (*.PSD)|*.psd|", 0x8, 14, 0, nullptr, &exp_psd_bitmap},
    {"PNG", "PNG (*.PNG)|*.png|", 0x8, 15, 0, nullptr, &exp_png_bitmap},
    {"ZEI", "Pomrel-Plot (*.ZEI)|*.zei|", 0x5, 8, 0, &exp_zei_writer, nullptr},
};

const ExportClass* exp_class_lookup(int id)
{
    // Row order differs from id order (id 8 is the last row), so the table is searched, not
    // indexed.
    for (const ExportClass& c : exp_classes)
        if (c.id == id) return &c;
    // Relies on EPS staying the first row.
    return &exp_classes[0];
}

const ExportWriter* exp_writer_of(int id)
{
    const ExportWriter* w = exp_class_lookup(id)->writer;
    return w ? w : &exp_eps_writer;
}
