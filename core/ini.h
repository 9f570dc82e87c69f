// LOCAL STUB - not committed
#pragma once
#include <cstdint>
int ini_set_file(const char* path);
int ini_free_file();
int ini_read_int(const char* section, const char* key, int* out, int def);
int ini_write_int(const char* section, const char* key, int value);
int ini_read_string(const char* section, const char* key, char* buffer, int size, const char* def);
int ini_write_string(const char* section, const char* key, const char* text);
