#pragma once
// The texture tests' fixture: the stored-form fixture (temporary folder, real persistent manager, writer
// round trips) with the recording device installed as the current device in direct mode, and the
// capability fields the texture code reads restored after every test.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Testing/StoredObjectTest.h"

// Sets a stored 4-byte field of a document (test data edits).
void SetStoredInt(TypeTreeDocument& document, const char* path, int32_t value);

// PNG bytes checked by Tests/png_check.py (chunk lengths and CRCs by Python's struct and zlib) and decoded
// by Pillow in the folder: "<mode> <width> <height>" and the pixels, rows top-down.
struct DecodedPng
{
    std::string header;
    std::vector<uint8_t> pixels;
};
DecodedPng DecodePngWithPillow(const std::string& folder, const std::vector<uint8_t>& png);

class TextureTest : public StoredObjectTest
{
  protected:
    TextureTest() : StoredObjectTest("texture") {}
    void SetUp() override;
    void TearDown() override;

    GfxDeviceRecording& Recording();
    // Log lines of the recording device for one operation ("<id> <operation> ...").
    std::vector<std::string> LinesOf(const char* operation);
    // The "data=<size>:<hash>" block of the last logged call of the operation for the texture ("" when
    // none), and the block that bytes would log.
    std::string LoggedBlock(const char* operation, TextureID texture);
    static std::string BlockOf(const std::vector<uint8_t>& bytes);
    // A readable texture of the format filled with bytes 0, 1, 2, ... (per image and level in order).
    Texture2D* MakeTexture(int width, int height, int format, bool mips, int imageCount = 1);

  private:
    GraphicsCaps m_SavedCaps;
    const struct GfxDeviceSetupHooks* m_PreviousHooks = nullptr;
    int m_PreviousMode = 0;
};
