// The module host's font list requests (0x619, 0x61D, 0x61E of
// HOST_APPINFO), set with the font floor's services (fonts_serve_document)
// and unset with them.
#pragma once

#include <cstdint>

int32_t font_host_request(int32_t request, void* p, void* q);
void font_host_init();
void font_host_exit();
