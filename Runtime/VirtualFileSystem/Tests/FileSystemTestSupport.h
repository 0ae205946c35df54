#pragma once
// Test helpers for the file system: a temporary folder whose paths come back as engine strings, a
// mounted memory handler that is unmounted again, and the current directory restored afterwards.
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/Tests/TemporaryDirectory.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystemHandler.h"

namespace file_system_test
{
class ScopedMount
{
  public:
    explicit ScopedMount(FileSystemHandler& handler) : m_Handler(handler)
    {
        EXPECT_TRUE(GetFileSystem().MountHandler(&handler));
    }
    ~ScopedMount() { GetFileSystem().UnmountHandler(&m_Handler); }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

  private:
    FileSystemHandler& m_Handler;
};

class ScopedCurrentDirectory
{
  public:
    explicit ScopedCurrentDirectory(std::string_view path) : m_Previous(GetFileSystem().SetCurrentDirectory(path)) {}
    ~ScopedCurrentDirectory() { GetFileSystem().SetCurrentDirectory(m_Previous); }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

  private:
    core::string m_Previous;
};

class TemporaryFolderTest : public ::testing::Test
{
  protected:
    std::string Path(std::string_view name) const { return m_Folder.Path() + "/" + std::string(name); }
    core::string EnginePath(std::string_view name) const { return core::string(Path(name).c_str()); }
    void Write(std::string_view name, std::string_view bytes) const { m_Folder.WriteFile(std::string(name), std::string(bytes)); }

    TemporaryDirectory m_Folder;
};
} // namespace file_system_test
