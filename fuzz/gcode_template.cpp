// The template-driven G-code writer's readers on arbitrary bytes: the
// input is split at the first two zero bytes into a numbering recipe, a
// variable table and a text; the text is expanded (variables may refer to
// themselves and each other), numbered and sent, and the recipe's number
// form printed.
#include "plot/driver.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/gcodetpl.h"
#include "plot/plot.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

int sink(PortChannel*, const char* data, int32_t length)
{
    return length ? int(length) : int(std::strlen(data));
}

std::string piece(const uint8_t*& p, const uint8_t* end)
{
    const uint8_t* z = static_cast<const uint8_t*>(std::memchr(p, 0, size_t(end - p)));
    const uint8_t* stop = z ? z : end;
    std::string s(reinterpret_cast<const char*>(p), size_t(stop - p));
    p = z ? z + 1 : end;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    const std::string recipe = piece(p, end), table = piece(p, end), text = piece(p, end);
    Drv44Record* r = drv_record_new<Drv44Record>();
    if (!r) return 0;
    plot_job().hooks.drv_send = sink;
    drv44_read_recipe(r, recipe.c_str());
    drv44_read_variables(r, table.c_str());
    char num[256];
    drv44_format_number(r->format, r->number, num, sizeof num);
    drv44_send(nullptr, text.c_str(), 0);
    drv44_send(nullptr, text.c_str(), int32_t(text.size()));
    drv_record_free();
    return 0;
}
