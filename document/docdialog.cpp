/*
 * Passes dialog requests from document code to functions held in one table, so that this code need
 * not link to the dialogs. A forwarder tests its slot at the call and answers 0 when it is empty,
 * leaving the caller's data untouched. The size_request functions need no slot: they carry an
 * object's box into a request and back, and answer the dialog's codes for requests that name a
 * file.
 */
#include "document/docdialog.h"

#include "core/dlg.h"
#include "document/object.h"

namespace {
DocDialogHooks hooks{};
}

void docdialog_install(const DocDialogHooks* h)
{
    // The table is replaced as a whole, so a slot left null in the new one loses its earlier
    // function.
    hooks = h ? *h : DocDialogHooks{};
}

int doc_input_value(DocContext* doc, intptr_t label, intptr_t unit_label, double* value, double minimum,
                    double maximum, int32_t flags)
{
    return hooks.input_value ? hooks.input_value(doc, label, unit_label, value, minimum, maximum, flags) : 0;
}

int doc_point_data(SizeRequest* req)
{
    return hooks.point_data ? hooks.point_data(req) : 0;
}

int doc_import_name(int32_t kind, char* name, char* directory, int title_id, const char* title_text)
{
    return hooks.import_name ? hooks.import_name(kind, name, directory, title_id, title_text) : 0;
}

int16_t doc_port_dialog(PortChannel* port, const PortChannel* defaults, const char* title,
                        void (*proc)(PortChannel* port))
{
    return hooks.port_dialog ? hooks.port_dialog(port, defaults, title, proc) : 0;
}

int doc_marker_dialog(MarkerParams* params)
{
    return hooks.marker_dialog ? hooks.marker_dialog(params) : 0;
}

void size_request_take_box(SizeRequest& rq, const DocObject& obj)
{
    rq.y = obj.y;
    rq.x = obj.x;
    rq.base_width = obj.width;
    rq.height = obj.height;
    // An object with factor 0 opens as 1.0, and size_request_give_box then stores 1.0 in it.
    rq.factor = obj.width_factor > 0.0 ? obj.width_factor : 1.0;
}

void size_request_give_box(const SizeRequest& rq, DocObject& obj)
{
    obj.x = rq.x;
    obj.y = rq.y;
    obj.width = rq.base_width;
    obj.height = rq.height;
    obj.width_factor = rq.factor;
}

int32_t size_request_file_answer(SizeRequest* rq, int32_t code, SizeRequestStart& start,
                                 void (*choose)(SizeRequest* rq), int missing)
{
    switch (code) {
    case SR_CREATED:
        start.keep(*rq);
        return 0;
    case SR_SET:
        choose(rq);
        return 0;
    case SR_OK:
        // An empty name returns 1, which keeps the dialog open after the message.
        if (missing && !rq->content[0]) {
            dlg_message_res(missing);
            return 1;
        }
        return 0;
    case SR_CANCEL:
        start.restore(*rq);
        return 0;
    default:
        return 0;
    }
}
