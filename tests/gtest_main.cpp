// The main of every test executable: GoogleTest's own, except that a run in
// which a test was skipped and none failed ends with 77, ctest's code for a
// skipped test. ctest runs one suite of an executable per process, so a
// skip is reported as one and never hides among passed tests; the reason
// stands in the test's output.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    if (rc == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0) return 77;
    return rc;
}
