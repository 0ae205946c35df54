#include "Runtime/Math/Random.h"
#include <ctime>

void Rand4::InitState(uint32_t seed)
{
    for (uint32_t lane = 0; lane < 4; ++lane)
    {
        const Rand r(seed + 367u * lane);
        m_Words[lane] = r.x;
        m_Words[lane + 4] = r.y;
        m_Words[lane + 8] = r.z;
        m_Words[lane + 12] = r.w;
    }
}

void Rand4::Get(uint32_t out[4])
{
    for (int lane = 0; lane < 4; ++lane)
    {
        uint32_t* x = &m_Words[lane];
        uint32_t* y = &m_Words[lane + 4];
        uint32_t* z = &m_Words[lane + 8];
        uint32_t* w = &m_Words[lane + 12];
        const uint32_t t = *x ^ (*x << 11);
        *x = *y;
        *y = *z;
        *z = *w;
        *w = *w ^ (*w >> 19) ^ t ^ (t >> 8);
        out[lane] = *w;
    }
}

void Rand4::GetFloat(float out[4])
{
    uint32_t words[4];
    Get(words);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = (float)(words[lane] & 0x7FFFFFu) * Rand::kToFloat;
}

Rand& GetGlobalRand()
{
    static Rand s_Global((uint32_t)std::time(nullptr));
    return s_Global;
}
