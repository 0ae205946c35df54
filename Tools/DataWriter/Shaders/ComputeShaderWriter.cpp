#include "Tools/DataWriter/Shaders/ComputeShaderWriter.h"
#include <cctype>
#include <sstream>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"

bool ParseComputeKernels(const std::string& source, std::vector<ComputeKernelDeclaration>& kernels,
                         std::string* error)
{
    kernels.clear();
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream words(line);
        std::string hash, pragma, kind;
        words >> hash;
        if (hash != "#pragma")
            continue;
        words >> kind;
        if (kind != "kernel")
            continue;
        ComputeKernelDeclaration kernel;
        long long sizes[3] = {0, 0, 0};
        words >> kernel.name >> sizes[0] >> sizes[1] >> sizes[2];
        bool valid = !words.fail() && !kernel.name.empty();
        for (long long size : sizes)
            valid = valid && size >= 1 && size <= 1024;
        for (char c : kernel.name)
            valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!valid)
        {
            if (error != nullptr)
                *error =
                    "line " + std::to_string(number) + ": expected \"#pragma kernel <Name> <x> <y> <z>\"";
            return false;
        }
        for (int i = 0; i < 3; ++i)
            kernel.threadGroupSize[i] = static_cast<uint32_t>(sizes[i]);
        kernels.push_back(kernel);
    }
    if (kernels.empty() && error != nullptr)
        *error = "no \"#pragma kernel\" line";
    return !kernels.empty();
}

std::string ComputeKernelText(const std::string& source, const std::string& kernel, bool desktop)
{
    return std::string(desktop ? "#version 430\n" : "#version 310 es\n") + "#define KERNEL_" + kernel +
           " 1\n" + source;
}

bool BuildComputeVariants(const std::string& source, std::vector<ComputeShaderVariant>& variants,
                          std::string* error)
{
    std::vector<ComputeKernelDeclaration> kernels;
    if (!ParseComputeKernels(source, kernels, error))
        return false;
    variants.clear();
    for (bool desktop : {false, true})
    {
        ComputeShaderVariant variant;
        variant.targetRenderer = desktop ? kGfxRendererOpenGLESCompat : kGfxRendererOpenGLES3x;
        variant.targetLevel = desktop ? 10 : 3;
        for (const ComputeKernelDeclaration& declaration : kernels)
        {
            ComputeShaderKernel kernel;
            kernel.name = FastPropertyName::InitId(declaration.name.c_str());
            const std::string text = ComputeKernelText(source, declaration.name, desktop);
            kernel.code.assign(text.begin(), text.end());
            for (int i = 0; i < 3; ++i)
                kernel.threadGroupSize[i] = declaration.threadGroupSize[i];
            variant.kernels.push_back(kernel);
        }
        variants.push_back(variant);
    }
    return true;
}
