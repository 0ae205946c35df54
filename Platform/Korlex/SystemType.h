#pragma once
// System.Type objects: one per class, made on first request and kept for the life of the process, so that
// two requests for the same class give the same object.
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class Type : public Object
{
  public:
    static Class* StaticClass();
    Class* GetTypeClass() const { return m_TypeClass; }

  private:
    friend Type* GetSystemType(Class* klass);
    Class* m_TypeClass;
};

// Null for a null class.
Type* GetSystemType(Class* klass);
// Null for a null type.
Class* ClassFromSystemType(const Type* type);
} // namespace Korlex
