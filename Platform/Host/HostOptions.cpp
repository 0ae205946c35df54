#include "Platform/Host/HostOptions.h"
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>
#include "Platform/Host/HeadlessBackend.h"

namespace
{
bool ParseWhole(std::string_view text, uint64_t minimum, uint64_t maximum, uint64_t& out)
{
    uint64_t value = 0;
    if (text.empty() || text.size() > 20)
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

bool ParseSize(std::string_view text, int& width, int& height)
{
    const size_t x = text.find('x');
    uint64_t w = 0, h = 0;
    if (x == std::string_view::npos || !ParseWhole(text.substr(0, x), 1, 16384, w) || !ParseWhole(text.substr(x + 1), 1, 16384, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool ParseScale(std::string_view text, float& scale)
{
    float value = 0.0f;
    if (text.empty() || text.size() > 32)
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0.0f || value > 8.0f)
        return false;
    scale = value;
    return true;
}
} // namespace

bool ParseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i] == nullptr)
            continue;
        const std::string_view flag = argv[i];
        const bool hasValue = i + 1 < argc && argv[i + 1] != nullptr;
        const std::string_view value = hasValue ? std::string_view(argv[i + 1]) : std::string_view();
        auto needValue = [&](const char* what) {
            error = std::string(flag) + " needs " + what;
            return false;
        };
        if (flag == "-free-running")
            options.freeRunning = true;
        else if (flag == "-virtual-clock")
            options.virtualClock = true;
        else if (flag == "-frames")
        {
            if (!hasValue || !ParseWhole(value, 0, 1000000000u, options.frames))
                return needValue("a whole number of frames from 0 to 1000000000");
            ++i;
        }
        else if (flag == "-input-script")
        {
            if (!hasValue || value.empty())
                return needValue("a file path");
            options.scriptPath = std::string(value);
            ++i;
        }
        else if (flag == "-screen-size")
        {
            if (!hasValue || !ParseSize(value, options.screen.widthPoints, options.screen.heightPoints))
                return needValue("a size WxH, each from 1 to 16384");
            ++i;
        }
        else if (flag == "-screen-scale")
        {
            if (!hasValue || !ParseScale(value, options.screen.scale))
                return needValue("a scale above 0 and at most 8");
            ++i;
        }
        else if (flag == "-screen-max-fps")
        {
            uint64_t fps = 0;
            if (!hasValue || !ParseWhole(value, 1, 1000, fps))
                return needValue("a frame rate from 1 to 1000");
            options.screen.maximumFramesPerSecond = static_cast<int>(fps);
            ++i;
        }
        else if (flag == "-host-backend")
        {
            if (!hasValue || (value != "headless" && value != "window"))
                return needValue("\"headless\" or \"window\"");
            options.backend = std::string(value);
            ++i;
        }
    }
    return true;
}

std::unique_ptr<HostBackend> CreateHostBackend(const HostOptions& options, std::string& error)
{
    if (options.backend == "headless")
        return std::make_unique<HeadlessBackend>(std::vector<HostScreenDesc>{options.screen}, options.freeRunning);
    error = "the \"" + options.backend + "\" host back end is not part of this build";
    return nullptr;
}
