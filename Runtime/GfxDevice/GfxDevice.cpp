#include "Runtime/GfxDevice/GfxDevice.h"

GfxDevice::GfxDevice(MemLabelId label)
    : m_Label(label), m_Renderer(kGfxRendererNull), m_MaxBufferedFrames(1), m_InsideFrame(false),
      m_StateDirty(true), m_PresentCount(0), m_DynamicVBOFrameToken(0)
{
}

GfxDevice::~GfxDevice()
{
    EndGeometryJobFrame();
}

void GfxDevice::BeginFrame()
{
    m_InsideFrame = true;
    m_StateDirty = true;
}

void GfxDevice::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    m_StateDirty = true;
}

void GfxDevice::PresentFrameIndexed(int)
{
    ++m_PresentCount;
}

GfxDeviceClient::GfxDeviceClient(MemLabelId label, uint32_t clientFlags)
    : GfxDevice(label), m_RealDevice(nullptr), m_ClientFlags(clientFlags), m_FrameBufferIndex(0)
{
}

GfxDeviceClient::~GfxDeviceClient() = default;

void GfxDeviceClient::InitFromRealDevice(GfxDevice* realDevice)
{
    m_RealDevice = realDevice;
    if (realDevice != nullptr)
    {
        m_Renderer = realDevice->GetRenderer();
        m_MaxBufferedFrames = realDevice->GetMaxBufferedFrames();
        m_FrameBufferIndex = realDevice->GetFrameBufferIndex();
        return;
    }
    m_Renderer = kGfxRendererNull;
    m_MaxBufferedFrames = 1;
    m_FrameBufferIndex = 0;
}
