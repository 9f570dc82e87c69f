// The plug-in host's requests served by the import and symbol modules:
// symbol and point files of objects (0x805, 0x806), the import (0x808) and
// point files written for a module (0x61C). logo_init hands them to the
// host (exchange_host_init), exchange_host_exit takes them back.
#pragma once

#include <cstdint>

int32_t exchange_object_request(int32_t request, void* p, void* q);
int32_t exchange_appinfo_request(int32_t request, void* p, void* q);
int exchange_host_init();
int exchange_host_exit();
