#pragma once
// The errors the loading of one shader collects: an ordered set of records (message, file, stack text, two
// numbers and two flags), ordered by the warning flag, then the file, the second number, the first number
// and the message; a record equal to one already held is not added again.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

struct ShaderErrorRecord
{
    std::string message;
    std::string stack;
    std::string file;
    int32_t line = -1;
    int32_t platform = 0;
    uint8_t warning = 0;
    uint8_t programError = 0;

    bool operator<(const ShaderErrorRecord& other) const;
};

class ShaderErrors
{
  public:
    using Records = std::set<ShaderErrorRecord>;

    // Adds a record of the message with the line number and the warning flag; both further texts empty,
    // the second number 0.
    void AddError(const std::string& message, int32_t line = -1, bool warning = false);
    void AddRecord(const ShaderErrorRecord& record) { m_Records.insert(record); }

    size_t Count() const { return m_Records.size(); }
    bool IsEmpty() const { return m_Records.empty(); }
    bool HasErrors() const;
    const Records& GetRecords() const { return m_Records; }
    void Clear() { m_Records.clear(); }

  private:
    Records m_Records;
};
