#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryLabels.h"

TEST(MemoryLabels, NamesAreIndexedByNumber)
{
    struct Case
    {
        int label;
        const char* name;
    };
    const Case cases[] = {
        {0, "TempLabels"}, {1, "TempAlloc"}, {6, "Default"}, {9, "NewDelete"}, {51, "BaseObject"},
        {68, "String"},    {70, "DynamicArray"}, {126, "Bootstrap"}, {143, "CachingManager"},
        {144, "Custom"},   {700, "Custom"},  {-1, "Invalid"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, GetMemLabelName(MemLabelId(c.label))) << c.label;
}
