#pragma once
// Test helper: a fresh directory under the system's temporary directory, removed with everything in
// it when the object goes.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include <stdlib.h>

class TemporaryDirectory
{
  public:
    TemporaryDirectory()
    {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "velmo-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr)
            m_Path = buffer.data();
    }
    ~TemporaryDirectory()
    {
        std::error_code error;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, error);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    // Empty when the directory could not be made.
    const std::string& Path() const { return m_Path; }

    // Writes the bytes to a file at the relative path, making its directories.
    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::path path = std::filesystem::path(m_Path) / name;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file) << path;
        EXPECT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), file));
        fclose(file);
    }

  private:
    std::string m_Path;
};
