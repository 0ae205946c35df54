#pragma once
// Helpers shared by the tests of the engine string and the string utilities.
#include <ostream>
#include <string>
#include <vector>
#include "Runtime/Containers/CoreString.h"

namespace core
{
// Readable failure output for engine strings.
template <class TChar, class TStorage>
void PrintTo(const basic_string<TChar, TStorage>& s, std::ostream* os)
{
    *os << '"' << std::string(s.data(), s.size()) << '"';
}
} // namespace core

namespace string_test_helpers
{
inline std::string ToStd(const core::string& s)
{
    return std::string(s.data(), s.size());
}

inline std::vector<std::string> ToStd(const std::vector<core::string>& pieces)
{
    std::vector<std::string> out;
    for (const core::string& p : pieces)
        out.push_back(ToStd(p));
    return out;
}
} // namespace string_test_helpers
