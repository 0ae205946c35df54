#include "Runtime/Utilities/RuntimeStatic.h"
#include <cstring>

namespace
{
void CopyRuntimeStaticName(char (&destination)[kRuntimeStaticNameLength], const char* source)
{
    if (source == nullptr)
        source = "";
    strncpy(destination, source, kRuntimeStaticNameLength - 1);
    destination[kRuntimeStaticNameLength - 1] = 0;
}
} // namespace

void RuntimeStaticBase::InitializeBase(const char* areaName, const char* objectName, int creationMode,
                                       int order, RuntimeInitializeFunction create,
                                       RuntimeInitializeFunction destroy, RuntimeInitializeRegistry* registry)
{
    CopyRuntimeStaticName(m_AreaName, areaName);
    CopyRuntimeStaticName(m_ObjectName, objectName);
    m_Registry = registry != nullptr ? registry : &GetRuntimeInitializeRegistry();
    m_RegistrationId = m_Registry->Register(
        creationMode == kRuntimeStaticCreateInInitialization ? create : nullptr, destroy, order, this);
}

// A RuntimeStatic that goes away (a function-local or test object) must not leave its entry behind: the
// cleanup pass would call into freed storage.
RuntimeStaticBase::~RuntimeStaticBase()
{
    if (m_Registry != nullptr)
        m_Registry->Unregister(m_RegistrationId);
}
