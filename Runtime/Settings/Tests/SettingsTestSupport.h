#pragma once
// The fixture of the settings tests: the stored-object fixture (writer-made files read back through the
// real persistent manager); manager slots left set at the end of a test are cleared.
#include "Runtime/Testing/StoredObjectTest.h"

class SettingsFileTest : public StoredObjectTest
{
  protected:
    SettingsFileTest() : StoredObjectTest("settings") {}
    void TearDown() override;
};
