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
        out[lane] = Rand::Step(m_Words[lane], m_Words[lane + 4], m_Words[lane + 8], m_Words[lane + 12]);
}

void Rand4::GetFloat(float out[4])
{
    uint32_t words[4];
    Get(words);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = Rand::ToFloat(words[lane]);
}

Rand& GetGlobalRand()
{
    static Rand s_Global((uint32_t)std::time(nullptr));
    return s_Global;
}
