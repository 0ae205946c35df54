#pragma once
// Work deferred to the end of a player-loop frame. Any thread may queue an object; the main thread's
// drain (the loop's end-of-frame slot, and the loading frames) calls each queued object's Run, which
// disposes of the object itself.
//
//     class ReleaseOldTable : public EndOfFrameCallback
//     {
//         void Run() override { FreeTable(m_Table); delete this; }
//         ...
//     };
//     ExecuteAtEndOfFrame(new ReleaseOldTable(oldTable), 1);   // no earlier than the second drain
//
// Delay flag 0 runs the object at the next drain, flag 1 at the second drain after the call (never
// earlier: a record pushed while a drain is under way waits for the next one that is due for it).
// Records (label Thread) sit on one of two lock-free lists chosen by the parity of the drain they are
// due at; within one drain objects run in the order they were queued by each thread.

class EndOfFrameCallback
{
  public:
    // The first virtual operation: runs the deferred work and disposes of the object.
    virtual void Run() = 0;

  protected:
    virtual ~EndOfFrameCallback() = default;
};

// Any thread. delayFlag 0 or 1 (other values count as 1).
void ExecuteAtEndOfFrame(EndOfFrameCallback* callback, int delayFlag);
// Main thread: one drain.
void DrainEndOfFrameCallbacks();
// Drains done so far (the first drain is number 1).
unsigned GetEndOfFrameDrainCount();
