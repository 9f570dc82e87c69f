// The shared dialogs that the floors below the user interface ask for:
// one value with units and limits, the size and place of an object
// ("Punktdaten"), the name of an imported font or logo, the settings of a
// port, the registration marks. One of the window's faces (beside
// document/windowface.h and its siblings): the records live here (the marks' in
// plot/marklayout.h), the dialogs in ui/valuedlg.cpp and ui/setup.cpp;
// valuedlg_install fills the slots when the document windows start and
// docdialog_install(nullptr) empties them. Without them each ask answers
// 0, as Cancel would.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <cstring>

struct DocContext;
struct DocObject;
struct MarkerParams;
struct PortChannel;

// Flags of dlg_input_value.
enum : int32_t {
    IV_LENGTH = 0x01,        // millimetres, shown in the document's unit
    IV_ANGLE = 0x02,         // radians, shown in degrees
    IV_LIMITS = 0x10,        // minimum .. maximum allowed
    IV_NORM_180 = 0x20,      // angle into -180 .. 180
    IV_NORM_360 = 0x40,      // angle into 0 .. 360
    IV_LABEL_TEXT = 0x80,    // the labels are texts, not string numbers
    IV_START_EMPTY = 0x100,  // the field starts empty
};

// The request of the value dialog (177).
struct InputValueRequest {
    DocContext* doc;
    intptr_t label;       // string number, -1 none; with IV_LABEL_TEXT a text pointer
    intptr_t unit_label;  // the same for the unit
    double value;
    double minimum, maximum;
    int32_t flags;
};

// Flags of SizeRequest.
enum : int32_t {
    SR_SET_BUTTON = 0x01,     // "setzen" is shown
    SR_TITLE = 0x02,          // title given
    SR_CONTENT_LABEL = 0x04,  // content_label given
    SR_CALLBACK = 0x08,       // callback given
    SR_NO_CONTENT = 0x10,     // the content line is hidden
    SR_AUTO_SET = 0x20,       // with SR_SET_BUTTON: "setzen" is pressed right after opening
    SR_PREVIEW = 0x40,        // the preview check box is shown
};

// Codes the size dialog calls its callback with.
enum : int32_t { SR_CREATED = 1, SR_SET = 2, SR_CANCEL = 3, SR_OK = 4, SR_DESTROY = 5 };

// The request of the size dialog "Punktdaten" (143). Lengths in mm.
struct SizeRequest {
    intptr_t title;  // string number below 0x7FFF, else a text pointer
    int32_t flags;
    DocContext* doc;
    double y, x;
    double base_width;  // width without the width factor
    double height;
    double factor;  // width factor, 1.0 = 100 %
    double natural_width, natural_height;
    intptr_t content_label;  // string number below 0x7FFF, else a text pointer
    char content[254];
    int32_t (*callback)(SizeRequest* req, int32_t code);  // nonzero for SR_CANCEL/SR_OK keeps the dialog open
    int16_t close_request;
    int16_t make_preview;
};

// What a placement dialog shows when it opens: kept at SR_CREATED and put
// back at SR_CANCEL, so that a file chosen with "setzen" and then
// cancelled leaves the request as it was.
struct SizeRequestStart {
    char content[sizeof SizeRequest::content] = "";
    double base_width = 0, height = 0, natural_width = 0, natural_height = 0;

    void keep(const SizeRequest& rq)
    {
        std::memcpy(content, rq.content, sizeof content);
        base_width = rq.base_width, height = rq.height;
        natural_width = rq.natural_width, natural_height = rq.natural_height;
    }
    void restore(SizeRequest& rq) const
    {
        std::memcpy(rq.content, content, sizeof content);
        rq.base_width = base_width, rq.height = height;
        rq.natural_width = natural_width, rq.natural_height = natural_height;
    }
};

// The request's place and size as the object stands (a width factor of 0
// or less shows as 100 %), and the object's place and size after OK.
void size_request_take_box(SizeRequest& rq, const DocObject& obj);
void size_request_give_box(const SizeRequest& rq, DocObject& obj);

// The answer of a placement dialog's callback whose "setzen" names a file:
// the request kept at SR_CREATED and put back at SR_CANCEL, choose called
// at SR_SET, and OK refused with the message missing (a string number)
// while no file is named; a missing of 0 accepts OK without a file.
int32_t size_request_file_answer(SizeRequest* rq, int32_t code, SizeRequestStart& start,
                                 void (*choose)(SizeRequest* rq), int missing);

// The request of the name dialog "Import" (141).
struct NameRequest {
    int32_t kind;  // 0 font, otherwise logo
    char name[64];
    char directory[32];
    char title[128];
};

// The slots. Any may be empty.
struct DocDialogHooks {
    int (*input_value)(DocContext* doc, intptr_t label, intptr_t unit_label, double* value, double minimum,
                       double maximum, int32_t flags);
    int (*point_data)(SizeRequest* req);
    int (*import_name)(int32_t kind, char* name, char* directory, int title_id, const char* title_text);
    int16_t (*port_dialog)(PortChannel* port, const PortChannel* defaults, const char* title,
                           void (*proc)(PortChannel* port));

    // ---- the registration-mark dialog ("Marker", setup_marker_dialog of
    // ui/setup.h) on the plot window's mark layout (plot/marklayout.h)
    int (*marker_dialog)(MarkerParams* params);
};

// Installs the slots (copied); null empties them.
void docdialog_install(const DocDialogHooks* hooks);

// The value dialog (dlg_input_value): 1 for OK with *value set, 0 for
// Cancel and without the dialogs.
int doc_input_value(DocContext* doc, intptr_t label, intptr_t unit_label, double* value, double minimum,
                    double maximum, int32_t flags);
// The size dialog "Punktdaten" (dlg_point_data) on the request; 0 without
// the dialogs.
int doc_point_data(SizeRequest* req);
// The name dialog "Import" (dlg_import_name); 0 without the dialogs.
int doc_import_name(int32_t kind, char* name, char* directory, int title_id, const char* title_text);
// The port settings dialog ("Einstellung Schnittstelle", setup_port_dialog
// of ui/setup.h) on the port; 1 after OK, 0 otherwise and without the
// dialogs.
int16_t doc_port_dialog(PortChannel* port, const PortChannel* defaults, const char* title,
                        void (*proc)(PortChannel* port));
// The registration-mark dialog on the record (see the MARKER_* flags of
// plot/marklayout.h); after OK the layout is stored. 1 after OK, 0
// otherwise and without the dialogs.
int doc_marker_dialog(MarkerParams* params);
