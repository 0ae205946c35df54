#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/TransferFunctions.h"

TextAsset::TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Script(kMemString)
{
}

TextAsset::~TextAsset()
{
}

template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kHideInEditorMask | kDontValidateUTF8Flag);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
