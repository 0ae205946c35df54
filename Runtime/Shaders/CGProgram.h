#pragma once
// A text asset that carries shader program text (class 109): the text asset with two more strings, which
// nothing here writes and which are not stored (its stored form is the text asset's).
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Mono/TextAsset.h"

class CGProgram : public TextAsset
{
    VELMO_DECLARE_OBJECT(CGProgram, TextAsset)
  public:
    CGProgram(MemLabelId label, ObjectCreationMode mode)
        : TextAsset(label, mode), m_FirstText(label), m_SecondText(label)
    {
    }
    ~CGProgram() override {}
    virtual const core::string& GetSecondText() const { return m_SecondText; }

  private:
    core::string m_FirstText;
    core::string m_SecondText;
};
