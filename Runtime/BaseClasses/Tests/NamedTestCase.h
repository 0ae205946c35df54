#pragma once
// Table-driven (parameterised) test cases that carry a `name`: their tests are named after it, and
// gtest prints a case as its name. Without a printer gtest shows a case as a dump of its bytes,
// pointers included, in test lists and failure messages, and ctest's test discovery takes that dump
// into the test's name, which then changes from build to build.
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// The name generator for INSTANTIATE_TEST_SUITE_P over such cases.
struct CaseNameGenerator
{
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

// Placed beside a case type (in its namespace, where gtest looks for a printer): the case prints as its
// name.
#define VELMO_PRINT_CASE_AS_NAME(Case)                                                                       \
    inline void PrintTo(const Case& value, std::ostream* os)                                                 \
    {                                                                                                         \
        *os << value.name;                                                                                    \
    }
