#pragma once
// The fixture of the input tests: a fresh input manager in global manager slot 1, no touch source and no
// reset hook; all removed again after the test.
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include "Runtime/Input/InputManager.h"

class InputManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The key changes of one input step, in order.
    void ApplyKeys(std::initializer_list<std::pair<int, bool>> changes);

    InputManager* input = nullptr;
};

// An axis of the kind with the key codes (positive, negative, alternative positive, alternative negative).
InputAxis MakeAxis(const char* name, int kind, int positive = 0, int negative = 0, int altPositive = 0,
                   int altNegative = 0);
