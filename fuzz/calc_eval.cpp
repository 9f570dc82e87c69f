// Feeds arbitrary text to the expression evaluator of the calculator edit
// fields. Whatever the text, the evaluator must end with a result or an
// empty text after its message: no crash, no stack overflow from deep
// nesting, no endless loop. A result is either the input itself ("" or
// "=") or a number as "%f" prints it, without trailing zeros.
#include "core/calc.h"

#include "platform/toolkit/headless.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        started = true;
        xvt_headless_open(800, 600);
    }
    const std::string in(reinterpret_cast<const char*>(data), size);
    if (in.find('\0') != std::string::npos) return 0;  // a field's text has no zero byte
    CalcError error = CALC_OK;
    const std::string out = CFL_Calc().Calculate(in, &error);
    if (error != CALC_OK && !out.empty()) std::abort();
    if (error == CALC_OK && !out.empty() && out != in) {
        for (char c : out)
            if (!std::strchr("0123456789.-infa", c)) std::abort();
        if (out.find('.') != std::string::npos && out.back() == '0') std::abort();
    }
    xvt_headless_clear_shown();
    return 0;
}
