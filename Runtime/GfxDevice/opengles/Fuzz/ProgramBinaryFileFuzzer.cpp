// Fuzz entry of the program binary cache file reader: any bytes as a file. A file shorter than the format
// word is refused; otherwise the binary is exactly the bytes after it.
#include <cstdint>
#include "Runtime/GfxDevice/opengles/GlslSource.h"
#include "Runtime/Testing/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProgramBinaryFile file;
    const bool ok = ParseProgramBinaryFile(data, size, file);
    FuzzCheck(ok == (data != nullptr && size >= 4), "program_binary_file", "wrong answer for the size");
    if (ok)
        FuzzCheck(file.binary == data + 4 && file.binarySize == size - 4, "program_binary_file",
                  "binary outside the file");
    return 0;
}
