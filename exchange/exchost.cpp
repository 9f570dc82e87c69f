// Symbol and point files and the import for plug-in modules, through the
// symbol component and the import command.
#include "exchange/exchost.h"

#include "document/objframe.h"
#include "document/object.h"
#include "document/plugin.h"
#include "document/doccontext.h"
#include "exchange/impcmd.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "geometry/layer.h"

namespace {

// 0x805 and 0x806.
int32_t object_file(int32_t request, HostGeometryRec* r)
{
    DocObject* obj = r->obj;
    if (!r->doc || !obj) return -1;
    if (request == 0x805) {
        // The layer read here goes into the record for the module. Any other object type leaves
        // null there and answers -1.
        r->layer = obj->type == OBJ_LOGO || obj->type == OBJ_VECTOR ? logo_obj_read_layer(r->doc, obj) : nullptr;
        return r->layer ? 0 : -1;
    }
    if (!r->layer) return -1;
    // Only a vector object without the outline flag can take a layer back. A refused layer is
    // freed and the record's pointer cleared, so the module must not use or free it after the
    // call.
    if (obj->type != OBJ_VECTOR || (obj->flags & OBJF_OUTLINE)) {
        layr_free(r->layer);
        r->layer = nullptr;
        return -1;
    }
    const int rc = logo_obj_store(r->doc, obj, r->layer, r->flags & 1, nullptr);
    // Cleared before the result is checked, so even a failed store leaves the module no pointer to
    // a layer it has handed over.
    r->layer = nullptr;
    if (rc != 0) return -1;
    obj_recompute(r->doc, obj);
    return 0;
}

// The module's option bits as the import's flags.
uint32_t import_flags(int32_t options)
{
    static const struct {
        int32_t option;
        uint32_t flag;
    } map[] = {{IMPORT_SYMBOL, IMPF_SYMBOL},      {IMPORT_TEMPLATE, IMPF_TEMPLATE}, {IMPORT_REPLACE, IMPF_REPLACE},
               {IMPORT_COLOUR, IMPF_COLOUR},      {IMPORT_NAMED, IMPF_NAMED},       {IMPORT_KEEP_SEL, IMPF_KEEP_SEL},
               {IMPORT_COLORSPEC, IMPF_COLORSPEC}};
    uint32_t flags = 0;
    // Bits without a row are dropped: IMPORT_SYMBOL | IMPORT_NAMED becomes IMPF_SYMBOL |
    // IMPF_NAMED, and an unknown bit adds nothing.
    for (const auto& m : map)
        if (options & m.option) flags |= m.flag;
    return flags;
}

// 0x808.
int32_t import_object(HostImportRec* r)
{
    // Cleared first, so that a refused, cancelled or failed import leaves no stale object in the
    // record.
    r->obj = nullptr;
    if (!r->doc || (!r->container && (!r->path || !*r->path))) return -1;
    FILE_SPEC spec{};
    if (!r->container && !xvt_fsys_convert_str_to_fspec(r->path, &spec)) return -1;
    // Actions 1 to 0xFFFF pass through; 0, negative values and 0x10000 upwards become the plain
    // import.
    const int action = r->action > 0 && r->action < 0x10000 ? static_cast<int>(r->action) : IMP_ACT_IMPORT;
    const int rc = imp_insert(r->doc, r->container, r->name ? r->name : "", import_flags(r->options), action,
                              r->container ? nullptr : &spec, r->templ);
    if (rc == IMP_DIALOG_CANCELLED) return 1;
    if (rc != IMP_INSERTED && rc != IMP_BY_CONVERSION) return -1;
    r->obj = r->doc->current_object;
    return 0;
}

}  // namespace

// PLUGIN_REQUEST_PASSED means the request is not served here, while -1 means it was recognised but
// its record was refused or the work failed.
int32_t exchange_object_request(int32_t request, void* p, void*)
{
    if (request == 0x805 || request == 0x806) {
        auto* r = plugin_record<HostGeometryRec>(p, HOSTREC_GEOMETRY);
        return r ? object_file(request, r) : -1;
    }
    if (request == 0x808) {
        auto* r = plugin_record<HostImportRec>(p, HOSTREC_IMPORT);
        return r ? import_object(r) : -1;
    }
    return PLUGIN_REQUEST_PASSED;
}

int32_t exchange_appinfo_request(int32_t request, void* p, void*)
{
    if (request != 0x61C) return PLUGIN_REQUEST_PASSED;
    auto* r = plugin_record<HostGeometryRec>(p, HOSTREC_GEOMETRY);
    if (!r || !r->layer || !r->path || !*r->path) return -1;
    const int rc = logo_write(r->path, nullptr, r->layer, r->flags & 3);
    // With bit 0 set the module loses its pointer whether or not the write succeeded.
    if (r->flags & 1) r->layer = nullptr;
    return rc == 0 ? 0 : -1;
}

int exchange_host_init()
{
    plugin_host_set_group(HOST_OBJECT, exchange_object_request);
    plugin_host_set_group(HOST_APPINFO, exchange_appinfo_request);
    return 0;
}

int exchange_host_exit()
{
    plugin_host_unset_group(HOST_OBJECT, exchange_object_request);
    plugin_host_unset_group(HOST_APPINFO, exchange_appinfo_request);
    return 0;
}
