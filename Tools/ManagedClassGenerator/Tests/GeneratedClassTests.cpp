// The generator through what it writes: the probe set's records, invoker thunks, internal-call wrappers
// and registration, compiled and run.
#include <gtest/gtest.h>
#include <string>
#include "GeneratorProbe/GeneratorProbeBindings.gen.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/Mono/ScriptingReflection.h"
#include "Runtime/Mono/Tests/GeneratorProbeSupport.h"

namespace GeneratorProbe
{
void Probe::ctor(int32_t start)
{
    count = start;
    ++s_Instances;
}

double Probe::Scale(float factor, int64_t offset)
{
    return count * static_cast<double>(factor) + static_cast<double>(offset);
}

Korlex::String* Probe::Describe(Probe* probe)
{
    return Korlex::NewStringFromUtf8(probe != nullptr ? "probe" : "none");
}

bool Probe::get_isEmpty()
{
    return count == 0;
}

int32_t ProbeBase::Kind()
{
    return 1;
}

double ProbeBase::Area()
{
    return 0.0;
}

int32_t Probe::Kind()
{
    return 2;
}

double Probe::Area()
{
    return count * 0.5;
}
} // namespace GeneratorProbe

namespace GeneratorProbeBindings
{
void Probe_Swap(int32_t& a, Korlex::String*& b)
{
    b = Korlex::NewStringFromUtf8(std::to_string(a).c_str());
    a = -a;
}

GeneratorProbe::Probe* Probe_Combine(GeneratorProbe::Probe* self, GeneratorProbe::Probe* other, int8_t weight)
{
    self->count += other->count * weight;
    self->next = other;
    return self;
}

int64_t Probe_get_total(GeneratorProbe::Probe* self)
{
    return static_cast<int64_t>(self->count) * 1000;
}

void Probe_set_total(GeneratorProbe::Probe* self, int64_t value)
{
    self->count = static_cast<int32_t>(value / 1000);
}
} // namespace GeneratorProbeBindings

namespace GeneratedClassTests
{
using GeneratorProbe::Probe;
using namespace Korlex;
using Korlex::Object;

class GeneratedClasses : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(RegisterGeneratorProbeOnce());
        RegisterInternalCalls_GeneratorProbe();
    }
};

const FieldInfo& FieldOf(const char* name)
{
    const FieldInfo* field = FindField(Probe::StaticClass(), name);
    EXPECT_NE(field, nullptr) << name;
    return *field;
}

TEST_F(GeneratedClasses, RecordsDescribeTheClassAsItIsLaidOut)
{
    Class* probe = FindClass(FindImage("GeneratorProbe.dll"), "GeneratorProbe", "Probe");
    ASSERT_EQ(probe, Probe::StaticClass());
    Class* base = FindClass(FindImage("GeneratorProbe"), "GeneratorProbe", "ProbeBase");
    EXPECT_EQ(probe->parent, base);
    EXPECT_EQ(base->parent, &gObjectClass);
    EXPECT_TRUE(base->IsAbstract());
    EXPECT_EQ(probe->instanceSize, sizeof(Probe));
    EXPECT_EQ(FindField(base, "m_Handle")->offset, 16u);

    Probe* object = New<Probe>();
    EXPECT_EQ(object->GetClass(), probe);
    const char* bytes = reinterpret_cast<const char*>(object);
    EXPECT_EQ(bytes + FieldOf("flag").offset, reinterpret_cast<const char*>(&object->flag));
    EXPECT_EQ(bytes + FieldOf("count").offset, reinterpret_cast<const char*>(&object->count));
    EXPECT_EQ(bytes + FieldOf("next").offset, reinterpret_cast<const char*>(&object->next));
    EXPECT_GE(FieldOf("flag").offset, sizeof(GeneratorProbe::ProbeBase));
    EXPECT_EQ(FieldOf("count").type, &gInt32Class);
    EXPECT_EQ(FieldOf("label").type, &gStringClass);
    EXPECT_EQ(FieldOf("next").type, probe);
    // Array types are made at registration.
    EXPECT_EQ(FieldOf("items").type, ArrayClassOf(&gInt32Class));
    EXPECT_EQ(FieldOf("others").type, ArrayClassOf(probe));
    EXPECT_EQ(FindMethod(probe, "Unbuilt", 1, 0)->parameters[0].type, ArrayClassOf(&gByteClass));
    EXPECT_TRUE(FieldOf("ratio").flags & kFieldNotSerialized);
    EXPECT_FALSE(FieldOf("count").flags & kFieldNotSerialized);
    EXPECT_TRUE(FieldOf("s_Instances").IsStatic());
    EXPECT_EQ(FieldOf("s_Instances").staticAddress, &Probe::s_Instances);

    // Attributes make objects of their class.
    Class* marker = FindClass(FindImage("GeneratorProbe.dll"), "GeneratorProbe", "ProbeMarker");
    ASSERT_EQ(probe->attributes.size(), 1u);
    EXPECT_EQ(probe->attributes[0].klass, marker);
    EXPECT_EQ(probe->attributes[0].make()->GetClass(), marker);
    ASSERT_EQ(FieldOf("count").attributes.size(), 1u);
    EXPECT_TRUE(FieldOf("flag").attributes.empty());
}

TEST_F(GeneratedClasses, InvokersUnpackValuesReferencesAndSlots)
{
    Probe* object = New<Probe>();
    Exception* exception = nullptr;

    int32_t start = 4;
    void* ctorArgs[] = {&start};
    const int before = Probe::s_Instances;
    InvokeMethod(FindMethod(Probe::StaticClass(), ".ctor", 1, kMethodSearchInstanceOnly), object, ctorArgs,
                 &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(object->count, 4);
    EXPECT_EQ(Probe::s_Instances, before + 1);

    float factor = 2.5f;
    int64_t offset = 1;
    void* scaleArgs[] = {&factor, &offset};
    Korlex::Object* scaled =
        InvokeMethod(FindMethod(Probe::StaticClass(), "Scale", 2, 0), object, scaleArgs, &exception);
    EXPECT_EQ(Unbox<double>(scaled), 11.0);

    void* describeArgs[] = {object};
    Korlex::Object* text =
        InvokeMethod(FindMethod(Probe::StaticClass(), "Describe", 1, 0), nullptr, describeArgs, &exception);
    EXPECT_EQ(ToUtf8(static_cast<String*>(text)), "probe");

    const MethodInfo* isEmpty = FindMethod(Probe::StaticClass(), "get_isEmpty", 0, 0);
    EXPECT_FALSE(Unbox<bool>(InvokeMethod(isEmpty, object, nullptr, &exception)));
}

TEST_F(GeneratedClasses, WrappersResolveTheirBodiesOrRaiseWithTheirSignature)
{
    Probe* object = New<Probe>();
    Exception* exception = nullptr;
    object->set_total(7000);
    EXPECT_EQ(object->count, 7);
    EXPECT_EQ(object->get_total(), 7000);

    // ref and out parameters, through the wrapper and through the invoker.
    int32_t value = 12;
    String* out = nullptr;
    Probe::Swap(value, out);
    EXPECT_EQ(value, -12);
    EXPECT_EQ(ToUtf8(out), "12");
    out = nullptr;
    void* swapArgs[] = {&value, &out};
    InvokeMethod(FindMethod(Probe::StaticClass(), "Swap", 2, 0), nullptr, swapArgs, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(ToUtf8(out), "-12");

    Probe* other = New<Probe>();
    other->count = 3;
    int8_t weight = 2;
    void* combineArgs[] = {other, &weight};
    Korlex::Object* combined =
        InvokeMethod(FindMethod(Probe::StaticClass(), "Combine", 2, 0), object, combineArgs, &exception);
    EXPECT_EQ(combined, object);
    EXPECT_EQ(object->count, 13);
    EXPECT_EQ(object->next, other);

    // No body is described for Unbuilt: it stays missing, named by its full signature.
    void* unbuiltArgs[] = {NewArray(&gByteClass, 2)};
    InvokeMethod(FindMethod(Probe::StaticClass(), "Unbuilt", 1, 0), object, unbuiltArgs, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ToUtf8(exception->GetMessage()), "GeneratorProbe.Probe::Unbuilt(System.Byte[])");
}

TEST_F(GeneratedClasses, VirtualAndInterfaceMethodsDispatchOnTheObject)
{
    Probe* object = New<Probe>();
    object->count = 6;
    Class* base = GeneratorProbe::ProbeBase::StaticClass();
    Class* shape = GeneratorProbe::IProbeShape::StaticClass();
    EXPECT_TRUE(shape->IsInterface());
    EXPECT_TRUE(IsSubclassOf(Probe::StaticClass(), shape));
    EXPECT_TRUE(IsInstanceOf(object, shape));

    const MethodInfo* baseKind = FindMethod(base, "Kind", 0, 0);
    const MethodInfo* probeKind = FindMethod(Probe::StaticClass(), "Kind", 0, kMethodSearchDeclaredOnly);
    ASSERT_NE(probeKind, baseKind);
    EXPECT_EQ(probeKind->overrides, baseKind);
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(object, baseKind), probeKind);
    Exception* exception = nullptr;
    // The base's invoker dispatches through the C++ virtual table as well.
    EXPECT_EQ(Unbox<int32_t>(InvokeMethod(baseKind, object, nullptr, &exception)), 2);

    const MethodInfo* shapeArea = FindMethod(shape, "Area", 0, 0);
    ASSERT_NE(shapeArea, nullptr);
    EXPECT_EQ(shapeArea->invoker, nullptr);
    const MethodInfo* area = ScriptingObjectGetVirtualMethod(object, shapeArea);
    EXPECT_EQ(area->declaringClass, Probe::StaticClass());
    EXPECT_EQ(Unbox<double>(InvokeMethod(area, object, nullptr, &exception)), 3.0);
    // Called as it is, an interface method has no body.
    InvokeMethod(shapeArea, object, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass(), &gMissingMethodExceptionClass);
}

TEST_F(GeneratedClasses, TheSignatureListNamesEveryWrapper)
{
    std::vector<std::string> signatures;
    for (const char* signature : GetManagedWrapperSignatures_GeneratorProbe())
        signatures.push_back(signature);
    EXPECT_EQ(signatures, (std::vector<std::string>{
                              "GeneratorProbe.Probe::Swap(System.Int32&,System.String&)",
                              "GeneratorProbe.Probe::Combine(GeneratorProbe.Probe,System.SByte)",
                              "GeneratorProbe.Probe::Unbuilt(System.Byte[])",
                              "GeneratorProbe.Probe::get_total()",
                              "GeneratorProbe.Probe::set_total(System.Int64)",
                          }));
}
} // namespace GeneratedClassTests
