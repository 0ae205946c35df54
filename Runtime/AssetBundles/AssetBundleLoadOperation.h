#pragma once
// Loading an asset bundle, from a file (at a byte offset, with an optional CRC) or from a copy of bytes in
// memory, in three stages:
//   A. open the archive (its header, block table and directory are checked; with a CRC other than 0 every
//      block is expanded and the CRC-32 of the data compared) and mount it under "archive:/<directory>";
//      on the background worker for an asynchronous load;
//   B. loading thread: the persistent manager keeps the bundle's serialized files open and reads the
//      AssetBundle object (local id 1 of the main file, the archive's first entry);
//   C. main thread: the bundle is checked, given its archive and registered with the bundle manager.
// A load that fails anywhere logs why, leaves nothing mounted or open, completes with no bundle and reports
// the failure (HasFailed).
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Loading/PreloadManagerOperation.h"

class ArchiveStorageReader;
class AssetBundle;

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
  public:
    // label: "Default" for asynchronous loads, "TempAlloc" for synchronous ones.
    explicit AssetBundleLoadFromAsyncOperation(MemLabelId label);
    ~AssetBundleLoadFromAsyncOperation() override;

    // 0: no CRC check.
    void SetCrc(uint32_t crc) { m_Crc = crc; }

    // Stage A on the background worker (on the calling thread when there is none); the preload manager
    // then runs the rest. Main thread.
    void ExecuteAsync();
    // Every stage on the calling thread, now (main thread).
    void ExecuteSynchronously();
    // Main thread: returns once the load is done (first waiting for stage A's job, which never needs the
    // main thread, then letting the preload manager finish the operations up to this one); the bundle or
    // null.
    AssetBundle* WaitForBundle();

    // The loaded bundle's instance id (0 until it is done, and when the load failed).
    int GetBundleInstanceID() const { return m_BundleID; }
    AssetBundle* GetAssetBundle() const;

    void RunOnLoadingThread() override;
    void FinishOnMainThread() override;

  protected:
    // The archive of this kind of load, or null (the reason logged).
    virtual ArchiveStorageReader* OpenArchive(uint32_t crc) = 0;
    // The file the bundle comes from ("" for memory).
    virtual const core::string& GetFilePath() const = 0;

  private:
    static void BackgroundStage(void* self);
    void OpenAndMount();
    // Undoes what the stages did (files kept, archive mounted) for a load that fails.
    void ReleaseArchive();

    uint32_t m_Crc;
    ArchiveStorageReader* m_Reader;
    core::string m_MountPoint;
    // The "archive:/" paths of the bundle's serialized files.
    std::vector<core::string> m_SerializedFiles;
    int m_BundleObjectID;
    int m_BundleID;
    JobFence m_BackgroundFence;
};

class AssetBundleLoadFromFileAsyncOperation : public AssetBundleLoadFromAsyncOperation
{
  public:
    AssetBundleLoadFromFileAsyncOperation(MemLabelId label, const char* path, uint64_t byteOffset);

  protected:
    ArchiveStorageReader* OpenArchive(uint32_t crc) override;
    const core::string& GetFilePath() const override { return m_Path; }

  private:
    core::string m_Path;
    uint64_t m_Offset;
};

class AssetBundleLoadFromMemoryAsyncOperation : public AssetBundleLoadFromAsyncOperation
{
  public:
    explicit AssetBundleLoadFromMemoryAsyncOperation(MemLabelId label);
    // Copies the bytes.
    void SetData(const void* bytes, size_t size);

  protected:
    ArchiveStorageReader* OpenArchive(uint32_t crc) override;
    const core::string& GetFilePath() const override { return m_NoPath; }

  private:
    std::vector<uint8_t> m_Bytes;
    core::string m_NoPath;
};

// The synchronous loads: the bundle, or null (the reason logged).
AssetBundle* LoadAssetBundleFromFile(const char* path, uint32_t crc, uint64_t byteOffset);
AssetBundle* LoadAssetBundleFromMemory(const void* bytes, size_t size, uint32_t crc);
// The asynchronous loads, started; the caller gets one reference.
AssetBundleLoadFromFileAsyncOperation* LoadAssetBundleFromFileAsync(const char* path, uint32_t crc, uint64_t byteOffset);
AssetBundleLoadFromMemoryAsyncOperation* LoadAssetBundleFromMemoryAsync(const void* bytes, size_t size, uint32_t crc);
