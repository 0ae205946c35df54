#include "PlatformDependent/rUdevoRuzuza/PlatformText.h"
#include <link.h>
#include <unistd.h>
#include <cstdint>
#include <cstring>

bool IsValidUTF8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size)
    {
        const uint8_t lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t minimum;
        uint32_t code;
        if ((lead & 0xE0) == 0xC0)
        {
            extra = 1;
            minimum = 0x80;
            code = lead & 0x1F;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2;
            minimum = 0x800;
            code = lead & 0x0F;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            extra = 3;
            minimum = 0x10000;
            code = lead & 0x07;
        }
        else
            return false;
        if (extra > size - i - 1)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string CStringToPlatformText(const char* text)
{
    if (text == nullptr)
        return std::string();
    std::string_view view(text);
    return IsValidUTF8(view) ? std::string(view) : std::string();
}

std::string CoreStringToPlatformText(const core::string& text)
{
    return CStringToPlatformText(text.c_str());
}

core::string PlatformTextToCoreString(const std::string* text)
{
    if (text == nullptr)
        return core::string(kMemString);
    std::string_view view(text->c_str());
    if (!IsValidUTF8(view))
        return core::string(kMemString);
    return core::string(view.data(), view.size(), kMemString);
}

core::string GetExecutablePath()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer))
        return core::string(kMemString);
    return core::string(buffer, static_cast<size_t>(length), kMemString);
}

std::vector<core::string> GetLoadedImageNames()
{
    struct Collect
    {
        core::string executable;
        std::vector<core::string> names;
    } collect{GetExecutablePath(), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int
        {
            Collect& c = *static_cast<Collect*>(data);
            // The executable itself is listed with an empty name.
            if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0' || c.executable == info->dlpi_name)
                return 0;
            c.names.emplace_back(info->dlpi_name, kMemString);
            return 0;
        },
        &collect);
    return collect.names;
}
