#pragma once
// A small SQLite database: one connection, statements prepared per call with every value bound as a
// parameter (values are never pasted into statement text). Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace VelmoGame
{
class LocalDb
{
  public:
    using Value = std::variant<std::nullptr_t, int64_t, std::string>;
    using Row = std::vector<Value>;

    LocalDb() = default;
    ~LocalDb();
    LocalDb(const LocalDb&) = delete;
    LocalDb& operator=(const LocalDb&) = delete;

    // Opens (creating when needed) the database file; false (logged) when it cannot.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_Db != nullptr; }

    // Runs one statement with its parameters bound in order (?1, ?2, ...); false (logged) on an error.
    bool Execute(const std::string& statement, const std::vector<Value>& parameters = {});
    // The first row of a query; nullopt when there is none or on an error (logged).
    std::optional<Row> QueryFirst(const std::string& statement, const std::vector<Value>& parameters = {});

  private:
    sqlite3* m_Db = nullptr;
};
} // namespace VelmoGame
