// The milling side files of language 32: the set check (any case), the
// .MAT row for a thickness, the .VAR lines and the "FR" rule, placeholder
// filling, and the .TYP texts reaching the job.
#include "plot/drivers/millfiles.h"
#include "plot/drivers/gcodeline.h"
#include "cnc_fixture.h"

namespace {

// Writes complete or incomplete sets of side files into the test directory and names the .TYP file
// as the job's init file.
class MillFiles : public CncTest {
  protected:
    // A set of side files with this base name (extension case as given).
    void set(const std::string& base, const char* typ = ".TYP", bool with_var = true)
    {
        const std::string lower = std::string(typ) == ".typ" ? "lower" : "upper";
        // The whole set follows the case of the .TYP extension, so a lower-case set has no
        // upper-case member.
        auto ext = [&](const char* e) {
            std::string s = e;
            if (lower == "lower")
                for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        test_files::spit(dir_ + "/" + base + ext(".TYP"), "$$S\nG90 R#54\n$$E\nM30R#00\n$$L M10\nZR#51\n$$L M11\nZ-R#52\n");
        test_files::spit(dir_ + "/" + base + ext(".MAT"), "1,1000,1,2,3\n2,1499.6,4,5,6\n4,2000,7,8,9\n");
        // Leaving out only the .VAR file makes the set incomplete while its named .TYP file still
        // exists.
        if (with_var) test_files::spit(dir_ + "/" + base + ext(".VAR"), "0,12.5\n0,3\n0,7\n");
        initfile("");
        // The job gets the file name without its directory.
        std::snprintf(plot_job().params.initfile.name, sizeof plot_job().params.initfile.name, "%s", (base + ext(".TYP")).c_str());
    }
};

// The row taken is the first whose leading number is not below the thickness: 3 passes over rows 1
// and 2 and takes row 4. Above the last row, as with 5, the last row is used, and thickness 0
// gives zeros throughout.
TEST_F(MillFiles, TheMaterialRowForTheThickness)
{
    const char mat[] = "1,1000,1,2,3\n2,1499.6,4,5,6\n4,2000,7,8,9\n";
    struct {
        double thickness;
        double row0, feed, h5;
    } cases[] = {{3, 4, 2000, 8}, {5, 4, 2000, 8}, {0, 0, 0, 0}, {1, 1, 1000, 2}, {1.5, 2, 1499.6, 5}};
    for (const auto& c : cases) {
        double row[5];
        // The length is passed without the array's terminating zero.
        mill_read_mat(mat, sizeof mat - 1, c.thickness, row);
        EXPECT_DOUBLE_EQ(row[0], c.row0) << c.thickness;
        EXPECT_DOUBLE_EQ(row[1], c.feed);
        EXPECT_DOUBLE_EQ(row[3], c.h5);
    }
}

TEST_F(MillFiles, SetsAndValues)
{
    cnc(32);
    set("JOB01");
    EXPECT_EQ(drv32_sidefiles_check(&plot_job().params.initfile), 1);
    set("job01", ".typ");
    EXPECT_EQ(drv32_sidefiles_check(&plot_job().params.initfile), 1) << "lower case";
    set("NOVAR", ".TYP", false);
    EXPECT_EQ(drv32_sidefiles_check(&plot_job().params.initfile), 0);

    // The .VAR values are the second numbers of the three lines: 12.5, 3 and 7. With the base name
    // PLATEFR the third one reads as 0 instead of 7.
    struct {
        const char* base;
        double var3;
    } cases[] = {{"PLATE1", 7}, {"PLATEFR", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        set(c.base);
        // The setting counts tenths, so 15 is a thickness of 1.5 and selects the row that starts
        // with 2, with feed 1499.6 and work height 5.
        plot_job().settings.rint[0] = 15;  // 1.5 mm
        plot_job().settings.rint[1] = 1;
        ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
        const Drv32Record* r = drv_record_get<Drv32Record>();
        ASSERT_NE(r, nullptr);
        EXPECT_DOUBLE_EQ(r->param[MILL_TRAVEL], 12.5);
        EXPECT_DOUBLE_EQ(r->param[MILL_PLUNGE], 3);
        EXPECT_DOUBLE_EQ(r->param[MILL_VAR3], c.var3);
        EXPECT_DOUBLE_EQ(r->param[MILL_FEED], 1499.6);
        EXPECT_DOUBLE_EQ(r->param[MILL_WORK_HEIGHT], 5);
        plot_job().hooks.drv_job_init(&ctx);
        // The feed is rounded when it replaces R#54, so 1499.6 is written as 1500. Line numbers go
        // up in steps of two and continue into the next output.
        EXPECT_EQ(take(), "\r\n\r\n%\n\r\nN12P1\r\nN14G90 1500\r\n");
        // A raised pen makes the first draw lower the tool before it travels: the M11 text
        // "Z-R#52" becomes "Z-5" ahead of the G01 line.
        plot_job().output.pen_down = 0;
        draw(1, 1);
        EXPECT_EQ(take(), "N16Z-5\r\nN18G01X1.000Y1.000\r\n");
        // Closing here lets the next base name be opened and read afresh.
        phase(DRV_PHASE_CLOSE);
    }
}

// The two digits select a value: 51 is p[1], 54 is p[4], 64 is p[7] and 66 is p[8], while 00 is
// replaced by nothing. Unknown or incomplete codes stay in the text, and a lone "R#" does not hide
// the placeholder right behind it, so "R#R#51" becomes "R#2".
TEST_F(MillFiles, Placeholders)
{
    const double p[MILL_PARAMS] = {1, 2, 3, 4, 1499.6, 6, 7, 8, 9};
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"F R#54", "F 1500"}, {"AR#00B", "AB"}, {"R#99 R#5 R#", "R#99 R#5 R#"}, {"R#66R#64", "98"},
                 {"R#R#51", "R#2"}};
    for (const auto& c : cases) {
        char text[MILL_TEXT_SIZE];
        std::snprintf(text, sizeof text, "%s", c.in);
        drv32_fill_placeholders(text, p);
        EXPECT_STREQ(text, c.out) << c.in;
    }
    // Growth stops at the text's size.
    char text[MILL_TEXT_SIZE];
    // The text is packed with four-character placeholders that still fit with the terminator. Each
    // then turns into a much longer number, and the result must fill the buffer exactly up to its
    // last byte, which holds the terminating zero.
    std::string many;
    while (many.size() + 4 < sizeof text) many += "R#54";
    std::snprintf(text, sizeof text, "%s", many.c_str());
    const double big[MILL_PARAMS] = {0, 0, 0, 0, 1e20};
    drv32_fill_placeholders(text, big);
    EXPECT_EQ(std::strlen(text), size_t(MILL_TEXT_SIZE - 1));
}

TEST_F(MillFiles, Dialog195WithoutACompleteSetOnlyBeeps)
{
    cnc(32);
    set("NOVAR", ".TYP", false);
    plot_job().params.initfile_on = 1;
    ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
    // The step has to be queued before the job start, because that call returns only after the
    // dialog has been closed. Button 1 beeps and leaves the dialog open, so button 2 can still end
    // it and make the phase return 0.
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 5)));
        const int beeps = xvt_headless_beeps();
        xvt_headless_click_id(dlg, 1);
        EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 0);
    EXPECT_EQ(plot_job().params.initfile_on, 1) << "Abbrechen restores the switch";
}

}  // namespace
