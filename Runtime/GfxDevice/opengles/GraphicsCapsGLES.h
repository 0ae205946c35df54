#pragma once
// The capability fill of the OpenGL ES back end (also desktop OpenGL 3.2-4.5): strings, limits, feature
// flags, shader features, multisampling and the OpenGL ES sub-record, from what the context answers. The
// context's answers come through GlesCapsSource, so the rules can be driven by a table of answers as well
// as by a real context.
#include <cstdint>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"

class GlesCapsSource
{
  public:
    virtual ~GlesCapsSource() = default;
    virtual bool HasExtension(const char* name) const = 0;
    virtual int GetInteger(GLenum name) const = 0;
    // 0 vendor, 1 renderer, 2 version.
    virtual const char* GetString(int index) const = 0;
    // The machine's memory in MB (0 when unknown), the shell's device generation number and the command
    // line; a live context answers from the process, a table of answers from the table.
    virtual int GetSystemMemoryMB() const { return 0; }
    virtual int GetDeviceGeneration() const { return 0; }
    virtual bool HasCommandLineArgument(const char* name) const { return false; }
};

// The answers of a live context through its GlesApi.
class GlesApiCapsSource : public GlesCapsSource
{
  public:
    explicit GlesApiCapsSource(const GlesApi& api) : m_Api(api) {}
    bool HasExtension(const char* name) const override { return m_Api.HasExtension(name); }
    int GetInteger(GLenum name) const override;
    const char* GetString(int index) const override { return m_Api.GetDriverString(index); }
    int GetSystemMemoryMB() const override;
    bool HasCommandLineArgument(const char* name) const override;

  private:
    const GlesApi& m_Api;
};

// Fills `caps` and lowers `level` to what the context really offers. `clamped`: the context's extensions
// are not to be used ("force-clamped").
void InitGraphicsCapsGLES(const GlesCapsSource& source, GraphicsCaps& caps, GLContextLevel& level,
                          bool clamped);

// The graphics-format usage table for the context (the fill's last step).
void FillGraphicsFormatUsageGLES(const GlesCapsSource& source, GraphicsCaps& caps, GLContextLevel level,
                                 bool clamped);

// The older per-format flags of the record from its usage table: texture formats by their sample usage,
// render-texture formats by their render, random-write and blend usage (of their linear graphics format).
void FillLegacyFormatTablesGLES(GraphicsCaps& caps);
// The graphics format a colour render surface of a render-texture format has (the sRGB variant where asked
// and there is one); 0 for formats outside the table.
int GetGlesRenderTextureGraphicsFormat(int renderTextureFormat, bool srgb);

// The pieces of the version string: the leading integer of the third word when the string starts with
// "OpenGL ES" (else 0), the driver text after the third word ("n/a" when none) and the version string with
// "OpenGL " in front when it does not start with "OpenGL".
struct GlesVersionStrings
{
    int major = 0;
    core::string driver;
    core::string fixed;
};
GlesVersionStrings ParseGlesVersionString(const char* version);

// The video memory the capability record reports for a machine's memory: the memory in MB rounded up to a
// power of two, a quarter of it.
int GetGlesVideoMemoryMB(int systemMemoryMB);
