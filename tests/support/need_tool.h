// A test that checks its result against an outside tool (ghostscript,
// poppler, hp2xx, ezdxf, Xvfb, ...) needs that tool. In continuous
// integration (CI=true) a missing tool fails the test: the install step
// must have provided it. Elsewhere the test is skipped with its reason.
//
//   NEED_TOOL(ghostscript::available(), "ghostscript (package ghostscript)");
//
// The shell tests use tests/support/need_tool.sh in the same way.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace need_tool {

// Whether this run is continuous integration (CI=true).
inline bool in_ci()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

}  // namespace need_tool

// Ends the test when `present` is false: a failure under CI=true, else a
// skip; `what` names the missing tool (anything that streams).
#define NEED_TOOL(present, what)                                                                    \
    do {                                                                                            \
        if (!(present)) {                                                                           \
            if (need_tool::in_ci())                                                                 \
                GTEST_FAIL() << "missing: " << what << " (CI=true: the install step must provide it)"; \
            else                                                                                    \
                GTEST_SKIP() << "missing: " << what;                                                \
        }                                                                                           \
    } while (0)
