// Colour records read from documents: the CMYK form of the name gives the model.
#include "core/sysutil.h"

#include "core/colour.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SysColorSpecFixModel, NameWithThreeSlashesIsCmyk)
{
    struct Case {
        const char* name;
        int32_t model_in;
        int result;
        int32_t model_out;
    } cases[] = {
        {"(0/100/100/0)", 0, 0, 1}, {"0/0/0/100", 0, 0, 1},     {"Rot/Blau", 0, 0, 0},
        {"a/b/c", 0, 0, 0},         {"(0/100/100/0)", 2, 0, 2}, {"", 0, -20, 0},
    };
    for (const Case& c : cases) {
        ColorSpec spec{};
        std::strncpy(spec.name, c.name, sizeof spec.name - 1);
        spec.model = c.model_in;
        EXPECT_EQ(sys_colorspec_fix_model(&spec), c.result) << c.name;
        const int32_t model = spec.model;  // the stored record is packed
        EXPECT_EQ(model, c.model_out) << c.name;
    }
    EXPECT_EQ(sys_colorspec_fix_model(nullptr), -10);
}
