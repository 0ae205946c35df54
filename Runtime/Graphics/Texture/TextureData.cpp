#include "Runtime/Graphics/Texture/TextureData.h"

#include <cstring>
#include "Runtime/Graphics/Texture/TextureSizes.h"

TextureData::TextureData(MemLabelId label, int width, int height, int format, uint64_t imageSize, int imageCount,
                         int mipCount, bool fillPattern, bool allocate)
    : m_Label(label), m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    if (!allocate)
        return;
    Reallocate(imageSize * static_cast<uint64_t>(imageCount > 0 ? imageCount : 0));
    if (fillPattern && HasData())
        memset(GetData(), 0xCD, GetDataSize());
}

TextureData::~TextureData() {}

void TextureData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        std::atomic_thread_fence(std::memory_order_acquire);
        VELMO_DELETE(this, m_Label);
    }
}

TextureData* TextureData::Clone() const
{
    TextureData* copy = VELMO_NEW(TextureData, m_Label)(m_Label, m_Width, m_Height, m_Format, m_ImageSize,
                                                         m_ImageCount, m_MipCount, false, false);
    copy->m_Data.assign(m_Data.begin(), m_Data.end());
    return copy;
}

uint64_t TextureData::GetImageOffset(int image, int mip) const
{
    return static_cast<uint64_t>(image) * m_ImageSize +
           static_cast<uint64_t>(TextureSizes::LevelsSize(m_Width, m_Height, m_Format, mip));
}
