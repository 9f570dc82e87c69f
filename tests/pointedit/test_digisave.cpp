// Saving a document while its window is in the point editor: the loops
// being edited go into the file, and the editor notes the save.
#include "digi_fixture.h"
#include "tests/support/files.h"

#include "docfile/docfile.h"
#include "platform/os/osfile.h"
#include "ui/docopen.h"

#include <unistd.h>

using namespace digi_test;

namespace {

class DigiSave : public DigiTest {};

}  // namespace

TEST_F(DigiSave, TheEditedLoopsAreWhatTheFileKeeps)
{
    DocContext* d = doc_window();
    add_vector(d, {{0xFF0000, {square(0, 0, 1), square(10, 0, 2), square(20, 0, 3)}}});
    ASSERT_EQ(digi_enter(d), 0);
    DocObject* o = digi_state()->object;
    ASSERT_EQ(digi_delete_loop(o, 1), 1);
    EXPECT_FALSE(digi_state()->flags & DIGI_SAVED);

    std::string dir = test_files::temp_root() + "/morvek-digisave-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string path = std::string(dir) + "/punkte.MOR";
    xvt_headless_push_file(path.c_str());
    ASSERT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    EXPECT_TRUE(d->kind & WINKIND_POINT_EDIT) << "the editor stays open";
    EXPECT_TRUE(digi_state()->flags & DIGI_SAVED);

    // Read back: two loops, the deleted one is gone.
    FILE_SPEC fs{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(path.c_str(), &fs));
    DocContext* back = docwin_create(&fs, DOC_LOAD);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->first_object, nullptr);
    ASSERT_NE(back->first_object->outline, nullptr);
    EXPECT_EQ(pools_of(back->first_object->outline).size(), 2u);
    os_remove(path.c_str());
    rmdir(dir.c_str());
}
