#include "Runtime/Jobs/JobWorkBlocks.h"
#include <algorithm>

JobWorkBlocks::JobWorkBlocks(size_t blockCapacity, MemLabelId label)
    : m_CurrentBlock(0)
    , m_Fill(0)
    , m_CallCounter(0)
    , m_Blocks(label)
    , m_BlockCapacity(std::max<size_t>(blockCapacity, 1))
    , m_Ranges(label)
    , m_CallIndices(label)
{
    m_Blocks.push_back(Block{0, 0});
}

JobWorkBlocks::AddResult JobWorkBlocks::Add(size_t itemCount)
{
    AddResult result{m_Ranges.size(), 0};
    size_t offset = 0;
    while (offset < itemCount)
    {
        if (m_Fill == m_BlockCapacity)
        {
            m_Blocks.push_back(Block{m_Ranges.size(), 0});
            m_CurrentBlock = m_Blocks.size() - 1;
            m_Fill = 0;
        }
        size_t take = std::min(itemCount - offset, m_BlockCapacity - m_Fill);
        m_Ranges.push_back(Range{offset, take});
        m_CallIndices.push_back(m_CallCounter);
        ++m_Blocks[m_CurrentBlock].rangeCount;
        ++result.rangeCount;
        m_Fill += take;
        offset += take;
    }
    ++m_CallCounter;
    return result;
}

size_t JobWorkBlocks::GetRangesEnd() const
{
    for (size_t i = m_Blocks.size(); i-- > 0;)
    {
        if (m_Blocks[i].rangeCount != 0)
            return m_Blocks[i].firstRange + m_Blocks[i].rangeCount;
    }
    return 0;
}

ptrdiff_t JobWorkBlocks::TakeRangeAbove(size_t block)
{
    for (size_t i = m_Blocks.size(); i-- > block + 1;)
    {
        Block& candidate = m_Blocks[i];
        if (candidate.rangeCount != 0)
        {
            --candidate.rangeCount;
            return static_cast<ptrdiff_t>(candidate.firstRange + candidate.rangeCount);
        }
    }
    return -1;
}
