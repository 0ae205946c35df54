#pragma once
// The engine's list of displays (the screens that scripts see): at most eight screen handles, the main
// screen first, each with its rendering size read from the shell when first asked after a change. The
// shell updates the list on the main thread; the render thread reads records, so the list has a lock.
#include <cstdint>
#include "Runtime/Threads/Mutex.h"

inline constexpr int kMaxDisplayCount = 8;

struct DisplayRecord
{
    void* screen; // the shell's screen object; null marks a hole
    int renderingWidth;
    int renderingHeight;
};

// What the display list needs from the shell and the start-up stages. Null entries do nothing.
struct DisplayListHooks
{
    void (*getRenderingSize)(void* screen, int* width, int* height) = nullptr; // the shell's size of a screen
    void (*markDisplayListChanged)() = nullptr; // scripts get the new list at the next frame
};
void SetDisplayListHooks(const DisplayListHooks& hooks);
const DisplayListHooks& GetDisplayListHooks();

class DisplayList
{
  public:
    // Records whose screen is gone become holes; new screens fill the first hole or are appended (an
    // eighth record is the last); every record is read from the shell again on its next use.
    void Update(void* const* screens, int count);
    // Copies the record at the index, reading its size from the shell when it is not fresh; false for an
    // index outside the list or a hole.
    bool GetRecord(int index, DisplayRecord* out);
    // The record of this screen is read from the shell again on its next use.
    void MarkStale(const void* screen);
    int GetCount() const;

  private:
    mutable Mutex m_Mutex;
    int m_Count = 0;
    DisplayRecord m_Records[kMaxDisplayCount] = {};
    bool m_Fresh[kMaxDisplayCount] = {};
};

DisplayList& GetDisplayList();
void VelmoUpdateDisplayList(void* const* screens, int count);
bool GetDisplayRecord(int index, DisplayRecord* out);
inline bool VelmoIsMainDisplayIndex(int index) { return index == 0; }
void MarkDisplayRecordStale(const void* screen);
