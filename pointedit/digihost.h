// The module host's point-editor group (HOST_DIGITIZE), set with the
// floors' services (ui/floorserve.h: floors_serve_document) and unset with
// them.
#pragma once

#include <cstdint>

int32_t digi_host_request(int32_t request, void* p, void* q);
int digi_host_init();
int digi_host_exit();
