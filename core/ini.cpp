// LOCAL STUB - not committed
#include "core/ini.h"
#include <map>
#include <string>
#include <cstring>
#include <cstdlib>
static std::map<std::string, std::string> g_vals;
static bool g_set = false;
int ini_set_file(const char*) { g_vals.clear(); g_set = true; return 0; }
int ini_free_file() { g_vals.clear(); g_set = false; return 0; }
int ini_read_int(const char* s, const char* k, int* out, int def) {
  if (!out) return -1;
  auto it = g_vals.find(std::string(s) + "/" + k);
  *out = it == g_vals.end() ? def : atoi(it->second.c_str());
  return 0;
}
int ini_write_int(const char* s, const char* k, int v) { if (!g_set) return -10; g_vals[std::string(s) + "/" + k] = std::to_string(v); return 0; }
int ini_read_string(const char*, const char*, char* b, int n, const char* d) { strncpy(b, d ? d : "", n); b[n-1]=0; return 0; }
int ini_write_string(const char*, const char*, const char*) { return 0; }
