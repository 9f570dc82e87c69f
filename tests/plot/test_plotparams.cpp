// The plot parameters: the module's start, the copy of the parameters, the
// choice of the current plotter and the segment table.
#include "plotdef_fixture.h"

#include "plot/plotwin.h"

#include <cstring>
#include <utility>

namespace {

using PlotParamsTest = PlotDefTest;

// The scale, flags, tool, abort flag and segment table are first given other values, so the checks
// on them show that plot_init writes its defaults instead of just finding them in place. The table
// allocated beforehand must be gone from the parameters as well.
TEST_F(PlotParamsTest, TheStartSetsTheDefaults)
{
    plot_job().params.scale = 3;
    plot_job().params.flags = PPF_SCALED;
    plot_job().window.def_tool = 4;
    plot_job().output.plot_abort = 1;
    plot_seg_alloc(3);
    EXPECT_EQ(plot_init(), 1);
    EXPECT_EQ(plot_job().params.scale, 1.0);
    EXPECT_EQ(plot_job().params.fill_distance, 0.25);
    EXPECT_EQ(plot_job().params.arc_min_angle, 0.1);
    EXPECT_EQ(plot_job().params.margin_mode, 0);
    EXPECT_EQ(plot_job().params.no_segmentation, 0);
    EXPECT_EQ(plot_job().params.flags, 0u);
    EXPECT_EQ(plot_job().params.seg_table, nullptr);
    EXPECT_EQ(plot_job().window.def_tool, 0);
    EXPECT_EQ(plot_job().output.plot_abort, 0);
    EXPECT_EQ(plot_job().output.rel_quantum, 1.0);
    EXPECT_EQ(plot_job().output.copies_x, 1);
    EXPECT_EQ(plot_job().output.copies_y, 1);
    EXPECT_EQ(plot_exit(), 1);
}

// The stored scale is ignored until PPF_SCALED is set: 2.5 first yields a factor of 1.0, then 2.5.
// Callers can therefore multiply by the factor without testing the flag themselves.
TEST_F(PlotParamsTest, TheScaleFactorCountsOnlyWhileScaling)
{
    plot_job().params.scale = 2.5;
    EXPECT_EQ(plot_scale_factor(), 1.0);
    plot_job().params.flags = PPF_SCALED;
    EXPECT_EQ(plot_scale_factor(), 2.5);
}

TEST_F(PlotParamsTest, ACopyLeavesTheOwnedTablesBehind)
{
    int32_t cuts[100] = {7};
    int writer = 0;
    ASSERT_EQ(plot_seg_alloc(4), 4);
    // Saving fills the second owned table, so the copy has both a current and a saved one to leave
    // behind.
    plot_seg_save();
    PlotParams& src = plot_job().params;
    src.flags = PPF_MULTI | PPF_SCALED;
    src.scale = 4;
    src.job_width = 123;
    src.cut_count = 1;
    src.cut_list = cuts;
    src.writer_record = &writer;
    // These casts only supply non-null addresses. They point at an int, not at real objects, so
    // the copy must clear these pointers without following them.
    src.group_state = reinterpret_cast<PathGroupState*>(&writer);
    src.extent_table = reinterpret_cast<PlotExtentTable*>(&writer);
    src.current_path = reinterpret_cast<PointPool*>(&writer);
    std::snprintf(src.legend_file.name, sizeof src.legend_file.name, "legende.MOR");

    PlotParams dst;
    // The destination starts as garbage, so a null pointer or zero count found in it later can
    // only have been written by the copy.
    std::memset(&dst, 0x5A, sizeof dst);
    EXPECT_EQ(plot_params_copy(&dst, &src), 0);
    EXPECT_EQ(dst.seg_table, nullptr);
    EXPECT_EQ(dst.seg_count, 0);
    EXPECT_EQ(dst.saved_seg_table, nullptr);
    EXPECT_EQ(dst.saved_seg_count, 0);
    EXPECT_EQ(dst.writer_record, nullptr);
    EXPECT_EQ(dst.group_state, nullptr);
    EXPECT_EQ(dst.extent_table, nullptr);
    EXPECT_EQ(dst.current_path, nullptr);
    EXPECT_EQ(dst.flags, src.flags);
    EXPECT_EQ(dst.scale, 4.0);
    EXPECT_EQ(dst.job_width, 123.0);
    // The cut list is shared, not duplicated: the destination holds the same address as the
    // source.
    EXPECT_EQ(dst.cut_list, cuts);
    EXPECT_STREQ(dst.legend_file.name, "legende.MOR");
    // The source keeps what it owns.
    EXPECT_NE(src.seg_table, nullptr);
    EXPECT_NE(src.saved_seg_table, nullptr);
    // These pointers lead to locals of this test, while the job's parameters are reached through a
    // reference and outlive it. They are cleared before the locals go out of scope.
    src.cut_list = nullptr;
    src.writer_record = nullptr;
    src.group_state = nullptr;
    src.extent_table = nullptr;
    src.current_path = nullptr;
}

TEST_F(PlotParamsTest, TheSegmentTable)
{
    PlotParams& p = plot_job().params;
    EXPECT_EQ(plot_seg_alloc(6), 6);
    DRect* table = p.seg_table;
    ASSERT_NE(table, nullptr);
    // Six rectangles and twenty spare ones, all zero.
    for (int i = 0; i < 26; ++i) EXPECT_EQ(table[i].right, 0.0);
    p.seg_columns = 3;
    p.seg_rows = 2;
    // Each rectangle carries its own index in top, so a lookup reveals which entry it read.
    for (int i = 0; i < 6; ++i) table[i] = DRect{double(i), 0, 0, 1};
    EXPECT_EQ(plot_seg_alloc(6), 6);
    EXPECT_EQ(p.seg_table, table) << "the same count keeps the table";

    DRect r;
    // The lookup fills the caller's rectangle and returns that same pointer.
    EXPECT_EQ(plot_seg_rect(&r, 2, 1), &r);
    EXPECT_EQ(r.top, 5.0);  // column 2 + row 1 x 3 columns
    plot_seg_rect(&r, 1, 0);
    EXPECT_EQ(r.top, 1.0);
    // Column and row are checked separately, not just the resulting index. Column 3 of row 0 would
    // give 3 + 0 x 3 = 3, a valid entry that belongs to column 0 of row 1, and row 2 would give 6,
    // which falls into the spare entries.
    for (auto [c, row] : {std::pair{3, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{0, -1}}) {
        plot_seg_rect(&r, c, row);
        EXPECT_EQ(r.right, 0.0) << c << "," << row << " lies outside";
    }

    // Another count keeps what fits.
    EXPECT_EQ(plot_seg_alloc(2), 2);
    EXPECT_EQ(p.seg_count, 2);
    EXPECT_EQ(p.seg_table[1].top, 1.0);
    EXPECT_EQ(plot_seg_alloc(0), 0);
    EXPECT_EQ(p.seg_table, nullptr);
    EXPECT_EQ(p.seg_count, 0);
    // Without a table even cell 0,0 gives a zero rectangle, so callers need not test for a table
    // first.
    plot_seg_rect(&r, 0, 0);
    EXPECT_EQ(r.right, 0.0);
    // A negative count is treated like zero, and freeing when there is no table is harmless.
    EXPECT_EQ(plot_seg_alloc(-3), 0);
    EXPECT_EQ(plot_seg_free(), 0);
}

TEST_F(PlotParamsTest, ASavedSegmentTableComesBack)
{
    PlotParams& p = plot_job().params;
    plot_seg_restore();  // nothing kept: nothing changes
    ASSERT_EQ(plot_seg_alloc(2), 2);
    p.seg_table[1].top = 42;
    plot_seg_save();
    EXPECT_EQ(p.seg_count, 2) << "the current table stays";
    ASSERT_EQ(plot_seg_alloc(9), 9);
    // The same entry gets another value in the new table, so finding 42 after the restore proves
    // that it came from the kept table.
    p.seg_table[1].top = 7;
    plot_seg_free();
    plot_seg_restore();
    ASSERT_EQ(p.seg_count, 2);
    EXPECT_EQ(p.seg_table[1].top, 42.0);
    // Restoring hands the kept table over and clears the saved pointer. A second restore therefore
    // finds nothing and leaves the current two entries alone.
    EXPECT_EQ(p.saved_seg_table, nullptr);
    plot_seg_restore();
    EXPECT_EQ(p.seg_count, 2);
}

TEST_F(PlotParamsTest, SelectingAPlotterSeedsItsSettings)
{
    EXPECT_EQ(plot_select_plotter(-1, 1, 1), 0) << "no table";
    EXPECT_EQ(plot_job().current_entry, -1);
    EXPECT_STREQ(plot_current_name(), "");

    // The entries are written in reverse order, so picking "Erster" for the number -1 shows that
    // the sorted table decides, not the order in the file.
    write_def("NAME=\"Zweiter\"\nID=20\n"
              "NAME=\"Erster\"\nID=10\nWIDTH=600\nHEIGHT=5000\nFLAGS=0x54\nCOMFLAGS=0x30\nBAUDRATE=8\n"
              "DATABITS=3\nSTOPBITS=1\nPARITY=2\nPORT=1\nXONCHAR=0x11\nXOFFCHAR=0x13\nPORTTYPE=6\n"
              "USB_DRIVER=1\nOPTIONS=1\nOPTIONSDEFAULT=0x14\nDEFSPEED=2\nDEFACCEL=1\nRINT6=66\n"
              "XOFFSET=3\nDBLCNT=1\nDBLVAL[1]=0.5\n");
    ASSERT_EQ(drv_def_index(), 0);
    ASSERT_EQ(drv_def_load(10, 0), 0);
    // An unknown number selects nothing, and the current entry remains -1.
    EXPECT_EQ(plot_select_plotter(99, 0, 0), 0);
    EXPECT_EQ(plot_job().current_entry, -1);
    EXPECT_EQ(plot_select_plotter(-1, 0, 0), 1);
    EXPECT_STREQ(plot_current_name(), "Erster") << "the first in the sorted table";
    EXPECT_EQ(plot_job().settings.width, 0.0) << "without the flags nothing is seeded";

    // The second argument seeds the port and the third the remaining settings, as the later call
    // with 1, 0 shows.
    ASSERT_EQ(plot_select_plotter(10, 1, 1), 1);
    const PlotterSettings& s = plot_job().settings;
    const PortChannel& c = s.port;
    EXPECT_EQ(c.kind, PORT_KIND_USB);
    EXPECT_EQ(c.sub_kind, 1);
    EXPECT_EQ(c.flags, 0x3F) << "kinds 1, 2, 4, 8 and 0x10 for a USB driver";
    EXPECT_EQ(c.baud_index, 8);
    EXPECT_EQ(c.data_bits_index, 3);
    EXPECT_EQ(c.stop_bits_index, 1);
    EXPECT_EQ(c.parity_index, 2);
    EXPECT_EQ(c.port_number, 1);
    EXPECT_EQ(c.hard_handshake, 1);
    EXPECT_EQ(c.handshake_line, 1);
    EXPECT_EQ(c.xon_char, 0x11);
    EXPECT_EQ(c.xoff_char, 0x13);
    EXPECT_EQ(s.width, 600.0);
    EXPECT_EQ(s.height, 5000.0);
    EXPECT_EQ(s.cut, 1);
    EXPECT_EQ(s.use_plotter_window, 1);
    // The settings start from OPTIONSDEFAULT, 0x14, and not from the value 1 of OPTIONS.
    EXPECT_EQ(s.options, 0x14);
    // The definition has no line for this distance nor for the y offset below, so 20.0 and 10.0
    // are defaults.
    EXPECT_EQ(s.stripe_dist, 20.0);
    EXPECT_EQ(s.speed, 2);
    EXPECT_EQ(s.accel, 1);
    // The keys count from one and the arrays from zero: RINT6 lands in rint[5], and DBLVAL[1] in
    // extra[0].
    EXPECT_EQ(s.rint[5], 66);
    EXPECT_EQ(s.x_offset, 3.0);
    EXPECT_EQ(s.y_offset, 10.0);
    EXPECT_EQ(s.flags, 0x54);
    // The extra values are not copied: the settings point into the work array of the loaded
    // description, so they depend on that array.
    ASSERT_EQ(s.extra, plot_job().desc.dbl_work);
    EXPECT_EQ(s.extra[0], 0.5);

    // Without a USB driver the port flags lose 0x10.
    ASSERT_EQ(drv_def_load(20, 0), 1);
    ASSERT_EQ(plot_select_plotter(20, 1, 0), 1);
    EXPECT_EQ(plot_job().settings.port.flags, 0x0F);
    // The handshake set by the previous plotter is overwritten, so seeding the port leaves no
    // remains of the earlier selection here.
    EXPECT_EQ(plot_job().settings.port.hard_handshake, 0);
    EXPECT_EQ(plot_job().settings.width, 600.0) << "the settings part was not asked for";
}

}  // namespace
