#include "Platform/Korlex/SystemType.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Heap.h"

namespace Korlex
{
Class* Type::StaticClass()
{
    return &gTypeClass;
}

Type* GetSystemType(Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    Type* cached = klass->systemType.load(std::memory_order_acquire);
    if (cached != nullptr)
        return cached;
    // The record holding the cached pointer is static data or uncollectable memory: a root either way.
    Type* made = static_cast<Type*>(NewObject(&gTypeClass));
    made->m_TypeClass = klass;
    if (klass->systemType.compare_exchange_strong(cached, made, std::memory_order_acq_rel))
        return made;
    return cached;
}

Class* ClassFromSystemType(const Type* type)
{
    return type != nullptr ? type->GetTypeClass() : nullptr;
}
} // namespace Korlex
