// Logo files: the point files of version 512 through which the geometry
// operations on files hand paths to the layer code and back.
#include "exchange/logo.h"

#include "core/pending.h"
#include "core/tempfile.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"

#include <cstdio>
#include <string>

namespace {

// Relative names live in the temporary directory (when it is known);
// absolute ones stand as they are.
std::string resolve(const char* path)
{
    if (path[0] == '/' || !app_dir_table[DIR_TEMP][0]) return path;
    return std::string(app_dir_table[DIR_TEMP]) + path;
}

}  // namespace

PathLayer* logo_read(const char* path, uint8_t* header)
{
    if (!path || !*path) return nullptr;
    FILE* f = os_fopen(resolve(path).c_str(), "rb");
    if (!f) return nullptr;
    PathLayer* layer = vecfile_read_layer(f, header);
    std::fclose(f);
    return layer;
}

int logo_write(const char* path, const uint8_t* header, PathLayer* layer, int flags)
{
    auto give_back = [&](int code) {
        if ((flags & 1) && layer) layr_free(layer);
        return code;
    };
    if (!path || !*path) return give_back(-1);
    const std::string name = (flags & 8) ? std::string(path) : resolve(path);
    FILE* f = os_fopen(name.c_str(), "r+b");
    if (!f) f = os_fopen(name.c_str(), "w+b");
    if (!f) return give_back(-1);
    int rc = vecfile_write_layer(f, header, layer, (flags & 2) != 0);
    if (std::fclose(f) != 0 && rc == 0) rc = -2;
    return give_back(rc);
}

// Not built yet: the painter of point data. Until it exists point data
// draw nothing.
void logo_draw_object(DocContext*, DocObject*)
{
    PENDING_COMPONENT("logo");
}

void logo_draw_tempfile(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("logo");
}
