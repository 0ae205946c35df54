#include "Managed/Game/Files/LocalDb.h"
#include <sqlite3.h>
#include "Managed/Framework/Lua/LuaLogger.h"

namespace VelmoGame
{
namespace
{
// A prepared statement with its values bound; finalised when it goes.
class Statement
{
  public:
    Statement(sqlite3* db, const std::string& text, const std::vector<LocalDb::Value>& parameters)
    {
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &m_Statement, &tail) !=
            SQLITE_OK)
        {
            Fail(db);
            return;
        }
        if (tail != nullptr && *tail != '\0')
        {
            m_Error = "one statement at a time";
            return;
        }
        if (static_cast<int>(parameters.size()) != sqlite3_bind_parameter_count(m_Statement))
        {
            m_Error = "the statement takes " + std::to_string(sqlite3_bind_parameter_count(m_Statement)) +
                      " values, " + std::to_string(parameters.size()) + " given";
            return;
        }
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            const int index = static_cast<int>(i) + 1;
            int result = SQLITE_OK;
            if (const int64_t* number = std::get_if<int64_t>(&parameters[i]))
                result = sqlite3_bind_int64(m_Statement, index, *number);
            else if (const std::string* text = std::get_if<std::string>(&parameters[i]))
                result = sqlite3_bind_text(m_Statement, index, text->data(), static_cast<int>(text->size()),
                                           SQLITE_TRANSIENT);
            else
                result = sqlite3_bind_null(m_Statement, index);
            if (result != SQLITE_OK)
            {
                Fail(db);
                return;
            }
        }
    }
    ~Statement() { sqlite3_finalize(m_Statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Get() const { return m_Error.empty() ? m_Statement : nullptr; }
    const std::string& Error() const { return m_Error; }
    void Fail(sqlite3* db) { m_Error = sqlite3_errmsg(db); }

  private:
    sqlite3_stmt* m_Statement = nullptr;
    std::string m_Error;
};

void LogFailure(const std::string& statement, const std::string& error)
{
    VelmoLua::LuaLogger::LogError("LocalDb: " + error + " (" + statement + ")");
}
} // namespace

LocalDb::~LocalDb()
{
    Close();
}

bool LocalDb::Open(const std::string& path)
{
    Close();
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK)
    {
        VelmoLua::LuaLogger::LogError("LocalDb: cannot open " + path + ": " +
                                      (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result)));
        sqlite3_close(db);
        return false;
    }
    m_Db = db;
    // A write-ahead log synced at checkpoints: a row per downloaded file costs no sync of its own, and a
    // crash can lose only the last rows (whose files are then fetched again), never the database.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    VelmoLua::LuaLogger::Log("LocalDb: opened " + path);
    return true;
}

void LocalDb::Close()
{
    if (m_Db != nullptr)
        sqlite3_close_v2(m_Db);
    m_Db = nullptr;
}

bool LocalDb::Execute(const std::string& statement, const std::vector<Value>& parameters)
{
    if (m_Db == nullptr)
        return false;
    Statement prepared(m_Db, statement, parameters);
    if (prepared.Get() == nullptr)
    {
        LogFailure(statement, prepared.Error());
        return false;
    }
    int result;
    while ((result = sqlite3_step(prepared.Get())) == SQLITE_ROW)
    {
    }
    if (result != SQLITE_DONE)
    {
        LogFailure(statement, sqlite3_errmsg(m_Db));
        return false;
    }
    return true;
}

std::optional<LocalDb::Row> LocalDb::QueryFirst(const std::string& statement,
                                                const std::vector<Value>& parameters)
{
    if (m_Db == nullptr)
        return std::nullopt;
    Statement prepared(m_Db, statement, parameters);
    if (prepared.Get() == nullptr)
    {
        LogFailure(statement, prepared.Error());
        return std::nullopt;
    }
    const int result = sqlite3_step(prepared.Get());
    if (result == SQLITE_DONE)
        return std::nullopt;
    if (result != SQLITE_ROW)
    {
        LogFailure(statement, sqlite3_errmsg(m_Db));
        return std::nullopt;
    }
    Row row;
    const int columns = sqlite3_column_count(prepared.Get());
    for (int i = 0; i < columns; ++i)
    {
        switch (sqlite3_column_type(prepared.Get(), i))
        {
        case SQLITE_NULL:
            row.emplace_back(nullptr);
            break;
        case SQLITE_INTEGER:
            row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(prepared.Get(), i)));
            break;
        default:
        {
            const unsigned char* text = sqlite3_column_text(prepared.Get(), i);
            row.emplace_back(text != nullptr
                                 ? std::string(reinterpret_cast<const char*>(text),
                                               static_cast<size_t>(sqlite3_column_bytes(prepared.Get(), i)))
                                 : std::string());
        }
        }
    }
    return row;
}
} // namespace VelmoGame
