#include "Managed/Game/Assets/AssetTaskRunner.h"
#include "Runtime/Utilities/Clock.h"

namespace VelmoGame
{
void EngineStopwatch::Restart()
{
    m_StartTicks = GetClock().GetTicks();
}

int64_t EngineStopwatch::ElapsedMilliseconds() const
{
    const uint64_t now = GetClock().GetTicks();
    return static_cast<int64_t>(TicksToNanoseconds(now >= m_StartTicks ? now - m_StartTicks : 0) / 1000000u);
}

bool AssetTask::Step()
{
    if (m_Running)
    {
        if (!IsDone())
            return false;
        m_Running = false;
        --s_RunningCount;
        OnFinished();
        return true;
    }
    if (s_RunningCount < s_MaxRunning && Start())
    {
        m_Running = true;
        ++s_RunningCount;
    }
    return false;
}

void AssetTask::Abandon()
{
    if (m_Running)
    {
        m_Running = false;
        --s_RunningCount;
    }
}

AssetTaskRunner::~AssetTaskRunner()
{
    for (Node* node = m_Head; node != nullptr;)
    {
        Node* next = node->next;
        node->task->Abandon();
        delete node;
        node = next;
    }
    for (Node* node : m_Pool)
        delete node;
}

void AssetTaskRunner::AddTask(std::shared_ptr<AssetTask> task)
{
    Node* node;
    if (m_Pool.empty())
        node = new Node();
    else
    {
        node = m_Pool.back();
        m_Pool.pop_back();
    }
    node->task = std::move(task);
    node->previous = m_Tail;
    node->next = nullptr;
    if (m_Tail != nullptr)
        m_Tail->next = node;
    else
        m_Head = node;
    m_Tail = node;
    ++m_Count;
}

void AssetTaskRunner::Remove(Node* node)
{
    // A task dropped while running (it became invalid) gives its slot back.
    node->task->Abandon();
    node->task->OnRemoved();
    m_Current = node->next;
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        m_Head = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    else
        m_Tail = node->previous;
    node->task.reset();
    node->previous = node->next = nullptr;
    m_Pool.push_back(node);
    --m_Count;
}

void AssetTaskRunner::Run()
{
    m_Stopwatch.Restart();
    m_Current = m_Head;
    while (m_Current != nullptr)
    {
        if (IsOverBudget())
            break;
        Node* node = m_Current;
        AssetTask& task = *node->task;
        if (node->previous != nullptr)
        {
            // A group boundary, or a task that waits for everything before it: the rest waits.
            if (task.Group() != node->previous->task->Group() || task.WaitsForPrevious())
                break;
        }
        else if (!task.IsValid())
        {
            Remove(node);
            continue;
        }
        if (task.Step())
            Remove(node);
        else
            m_Current = node->next;
    }
    m_Current = nullptr;
}
} // namespace VelmoGame
