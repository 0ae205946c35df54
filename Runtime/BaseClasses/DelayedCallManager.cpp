#include "Runtime/BaseClasses/DelayedCallManager.h"
#include <cfloat>
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Logging/LogAssert.h"

namespace DelayedCallManagerInternals
{
const DelayedCallTimeSource* gInstalledTimeSource = nullptr;

DestroyObjectImmediateFunction gDestroyFunction = &DestroyObjectImmediate;

// A removed call whose cleanup is still to run.
struct PendingCleanup
{
    DelayedCallCleanupFunction cleanup;
    void* userData;
};

// The record of a call of this callback for this object, whose data the match function (when given)
// accepts.
bool IsMatchingCall(const DelayedCall& call, int instanceID, DelayedCallFunction callback,
                    DelayedCallMatchFunction match, void* userData)
{
    return call.instanceID == instanceID && call.callback == callback &&
           (match == nullptr || match(call.userData, userData));
}
} // namespace DelayedCallManagerInternals

void SetDelayedDestroyFunction(DestroyObjectImmediateFunction function)
{
    DelayedCallManagerInternals::gDestroyFunction =
        function != nullptr ? function : &DestroyObjectImmediate;
}

DestroyObjectImmediateFunction GetDelayedDestroyFunction()
{
    return DelayedCallManagerInternals::gDestroyFunction;
}

// Time source

void DelayedCallManager::SetTimeSource(const DelayedCallTimeSource* source)
{
    DelayedCallManagerInternals::gInstalledTimeSource = source;
}

const DelayedCallTimeSource& DelayedCallManager::GetTimeSource()
{
    const DelayedCallTimeSource* source = DelayedCallManagerInternals::gInstalledTimeSource;
    return source != nullptr ? *source : GetDefaultTimeSource();
}

ManualDelayedCallTimeSource& DelayedCallManager::GetDefaultTimeSource()
{
    static ManualDelayedCallTimeSource source;
    return source;
}

// Manager

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NextIterator(m_CallObjects.end()), m_PassCount(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    m_CallObjects.clear();
}

void DelayedCallManager::CleanupBeforeDelete()
{
    ClearAll();
    GlobalGameManager::CleanupBeforeDelete();
}

void DelayedCallManager::CallDelayed(DelayedCallFunction callback, int instanceID, void* userData,
                                     DelayedCallCleanupFunction cleanup, uint32_t mode, float delay,
                                     float repeatRate)
{
    const DelayedCallTimeSource& clock = GetTimeSource();
    double baseTime = DBL_MAX;
    if ((mode & kDelayedCallFixedStep) != 0)
        baseTime = clock.GetFixedStepTime();
    if ((mode & kDelayedCallFrame) != 0 && clock.GetFrameTime() < baseTime)
        baseTime = clock.GetFrameTime();
    if ((mode & (kDelayedCallFixedStep | kDelayedCallFrame)) == 0)
        baseTime = clock.GetCurrentTime();

    DelayedCall call;
    call.time = static_cast<double>(delay) + baseTime;
    call.frame = (mode & kDelayedCallNotBeforeNextFrame) != 0 ? clock.GetFrameCount() + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.instanceID = instanceID;
    call.mode = mode;
    call.passStamp = m_PassCount;
    m_CallObjects.insert(call);
}

int32_t DelayedCallManager::NextPassCount()
{
    // Wraps instead of overflowing: only equality with a record's stamp matters.
    m_PassCount = static_cast<int32_t>(static_cast<uint32_t>(m_PassCount) + 1u);
    return m_PassCount;
}

void DelayedCallManager::EraseRecord(Iterator it)
{
    if (m_NextIterator == it)
        ++m_NextIterator;
    m_CallObjects.erase(it);
}

void DelayedCallManager::Update(uint32_t mask)
{
    const DelayedCallTimeSource& clock = GetTimeSource();
    const double currentTime = clock.GetCurrentTime();
    const int32_t frameCount = clock.GetFrameCount();
    const int32_t pass = NextPassCount();

    Iterator it = m_CallObjects.begin();
    while (it != m_CallObjects.end() && it->time <= currentTime)
    {
        m_NextIterator = std::next(it);
        const DelayedCall& call = *it;
        if ((call.mode & mask) == 0 || call.passStamp == pass ||
            (call.frame != -1 && call.frame > frameCount))
        {
            it = m_NextIterator;
            continue;
        }

        Object* object = FindLiveObject(call.instanceID);
        if (object == nullptr)
        {
            const DelayedCallCleanupFunction cleanup = call.cleanup;
            void* const userData = call.userData;
            EraseRecord(it);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else if (call.repeat)
        {
            DelayedCall next = call;
            next.time += next.repeatRate;
            if ((next.mode & kDelayedCallNotBeforeNextFrame) != 0)
                next.frame = frameCount + 1;
            // A rate that does not move the due time forward (negative, or lost in the precision of a
            // large time) would let the copy be visited again behind a record of the same time, and
            // two such calls would then run each other forever: the copy waits for the next pass.
            if (!(next.time > call.time))
                next.passStamp = pass;
            m_CallObjects.insert(next);
            EraseRecord(it);
            next.callback(object, next.userData);
        }
        else
        {
            const DelayedCall done = call;
            EraseRecord(it);
            if (done.callback(object, done.userData) == 1 && done.cleanup != nullptr)
                done.cleanup(done.userData);
        }
        it = m_NextIterator;
    }
    m_NextIterator = m_CallObjects.end();
}

template <class Predicate> void DelayedCallManager::CancelMatching(Predicate matches)
{
    // The records leave the set before any cleanup runs, so a cleanup that schedules or cancels calls
    // never meets a half-walked set.
    dynamic_array<DelayedCallManagerInternals::PendingCleanup> cleanups(kMemTempAlloc);
    for (Iterator it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        Iterator current = it++;
        if (!matches(*current))
            continue;
        if (current->cleanup != nullptr)
            cleanups.push_back({current->cleanup, current->userData});
        EraseRecord(current);
    }
    for (const DelayedCallManagerInternals::PendingCleanup& pending : cleanups)
        pending.cleanup(pending.userData);
}

void DelayedCallManager::CancelCallDelayed(int instanceID, DelayedCallFunction callback,
                                           DelayedCallMatchFunction match, void* userData)
{
    CancelMatching([&](const DelayedCall& call) {
        return DelayedCallManagerInternals::IsMatchingCall(call, instanceID, callback, match, userData);
    });
}

void DelayedCallManager::CancelCallDelayed2(int instanceID, DelayedCallFunction callbackA,
                                            DelayedCallFunction callbackB)
{
    CancelMatching(
        [&](const DelayedCall& call) {
            return call.instanceID == instanceID &&
                   (call.callback == callbackA || call.callback == callbackB);
        });
}

bool DelayedCallManager::HasDelayedCall(int instanceID, DelayedCallFunction callback,
                                        DelayedCallMatchFunction match, void* userData) const
{
    for (const DelayedCall& call : m_CallObjects)
        if (DelayedCallManagerInternals::IsMatchingCall(call, instanceID, callback, match, userData))
            return true;
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Calls scheduled from here on carry this stamp: they are only cleaned up.
    const int32_t clearPass = NextPassCount();
    // One record at a time leaves the set before its functions run, so callbacks and cleanups may
    // cancel or schedule calls (a destroyed object's teardown often does).
    while (!m_CallObjects.empty())
    {
        Iterator first = m_CallObjects.begin();
        const DelayedCall call = *first;
        EraseRecord(first);
        if ((call.mode & kDelayedCallRunOnClearAll) != 0 && call.passStamp != clearPass)
        {
            if (Object* object = FindLiveObject(call.instanceID))
                call.callback(object, call.userData);
        }
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
    m_NextIterator = m_CallObjects.end();
}

// Free functions

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(
        GameManagerTable::GetManagerIfExists(kManagerSlotDelayedCallManager));
}

DelayedCallManager& GetDelayedCallManager()
{
    return *static_cast<DelayedCallManager*>(GameManagerTable::GetManager(kManagerSlotDelayedCallManager));
}

void CallDelayed(DelayedCallFunction callback, int instanceID, void* userData,
                 DelayedCallCleanupFunction cleanup, uint32_t mode, float delay, float repeatRate)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
    {
        ErrorStringObject("CallDelayed: there is no DelayedCallManager; the call is dropped", instanceID);
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }
    manager->CallDelayed(callback, instanceID, userData, cleanup, mode, delay, repeatRate);
}

int DelayedDestroyCallback(Object* object, void*)
{
    DelayedCallManagerInternals::gDestroyFunction(object, false);
    return 0;
}

void DestroyObjectDelayed(Object* object, float delay)
{
    const int instanceID = object != nullptr ? object->GetInstanceID() : 0;
    CallDelayed(&DelayedDestroyCallback, instanceID, nullptr, nullptr, kDelayedCallDestroyObjectMode, delay,
                0.0f);
}
