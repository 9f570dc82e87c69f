// The main of every test executable: GoogleTest's own, except that a run in
// which a test was skipped and none failed ends with 77, ctest's code for a
// skipped test. ctest runs one suite of an executable per process, so a
// skip is reported as one and never hides among passed tests; the reason
// stands in the test's output. Every test starts with the floors' services
// to the document filled, as the program runs (a test of the program's exit
// empties them).
#include <gtest/gtest.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include "platform/fontsys/fontsys.h"
#include "ui/floorserve.h"

namespace {

class ServeFloors : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { floors_serve_document(); }
};

// Text drawn by the tests fills the font caches of cairo and fontconfig,
// which live as long as the process. They are emptied once, at the end,
// after the font system has let go of its configuration (also where a
// failed test skipped its own teardown), so that the leak check sees only
// the program's memory and fontconfig finds none of its caches in use.
void release_font_caches()
{
    fontsys_exit();
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    floors_serve_document();
    testing::UnitTest::GetInstance()->listeners().Append(new ServeFloors);
    int rc = RUN_ALL_TESTS();
    release_font_caches();
    if (rc == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0) return 77;
    return rc;
}
