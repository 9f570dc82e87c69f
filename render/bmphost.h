// The plug-in host's bitmap requests served by the image services, the
// bitmap objects and the preview cache (group 15 beyond what the host
// serves itself). bmp_preview_init hands them to the host
// (bmp_host_init),
// bmp_host_exit takes them back.
#pragma once

#include <cstdint>

int32_t bmp_host_request(int32_t request, void* p, void* q);
int bmp_host_init();
int bmp_host_exit();
