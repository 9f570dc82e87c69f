// Feeds arbitrary bytes as the payload of a document's embedded point file
// (record 0x9703) to its readers in every form, as text lines to the
// reader of the exchange text form, as a stream to the copy of point files
// and as a point stream record (0xD93F). The first two bytes choose the
// form, the point form and the path count of record 0x9115; the third and
// fourth the point count of the record.
#include "core/tempfile.h"
#include "docfile/pointfile.h"
#include "document/object.h"
#include "exchange/logoobj.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "platform/os/bytes.h"

#include "fuzz_file.h"
#include "ui/floorserve.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Lines : public DocTextLines {
  public:
    Lines(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool next(std::string* line) override
    {
        if (at_ >= size_) return false;
        line->clear();
        while (at_ < size_ && data_[at_] != '\n') line->push_back(char(data_[at_++]));
        ++at_;
        return true;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

bool set_up()
{
    if (layr_init() != 0) return false;
    floors_serve_document();
    const std::string dir = fuzz_temp_dir() + "/fuzz_pointfile_" + std::to_string(getpid()) + "/";
    mkdir(dir.c_str(), 0700);
    std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s", dir.c_str());
    std::atexit([] { rmdir(app_dir_table[DIR_TEMP]); });
    return true;
}

// The object's point file goes again, so nothing piles up.
void drop_files(DocObject& obj)
{
    doc_remove_tempfile(obj.logo_refs[0].file);
    obj.logo_refs[0].file[0] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = set_up();
    if (!ready || size < 4) return 0;
    const int form = data[0] % 3;
    const bool floats = (data[0] & 0x80) != 0;
    const int32_t count = int32_t(get_le16(data + 2));
    const uint8_t* payload = data + 4;
    const size_t length = size - 4;

    LogoRef ref{};
    ref.index = -1;
    DocObject obj{};
    obj.type = OBJ_VECTOR;
    obj.logo_refs = &ref;
    obj.logo_ref_count = 1;
    obj.flags = floats ? OBJF_FLOATPOINTS : 0;

    doc_point_reset();
    doc_point_header()->path_count = data[1];
    BufferReader in(payload, length);
    doc_read_point_file(&obj, in, form, count);
    drop_files(obj);

    doc_point_reset();
    doc_point_header()->path_count = data[1] & 3;
    Lines lines(payload, length);
    doc_read_point_file_text(&obj, lines, count & 0xFF);
    drop_files(obj);

    const int source = fuzz_memfile("stream", payload, length);
    const int sink = fuzz_memfile("sink", nullptr, 0);
    if (source >= 0 && sink >= 0) {
        doc_copy_point_file(source, sink);
        lseek(source, 0, SEEK_SET);
        obj.flags = OBJF_OUTLINE;
        if (doc_read_point_stream(&obj, source, int64_t(length)) == 0) {
            cnta_free(obj.outline);
            obj.outline = nullptr;
        }
    }
    if (source >= 0) close(source);
    if (sink >= 0) close(sink);
    return 0;
}
