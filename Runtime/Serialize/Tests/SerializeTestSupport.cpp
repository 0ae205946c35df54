#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"

VELMO_DEFINE_OBJECT_RECORD(SerializeTestBehaviour);
VELMO_DEFINE_OBJECT_RECORD(SerializeTestAsset);

std::vector<std::string>& SerializeTestJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

void SerializeTestBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    SerializeTestJournal().push_back("Awake(behaviour," + std::to_string(mode) + ")");
}

void SerializeTestBehaviour::CheckConsistency()
{
    Behaviour::CheckConsistency();
    SerializeTestJournal().push_back("Check(behaviour," + std::to_string(GetDisallowedOperationsMask()) + ")");
}

bool SerializeTestAsset::s_DereferenceAfterRead = false;

void SerializeTestAsset::AfterDataRead()
{
    if (s_DereferenceAfterRead)
        Object::IDToPointer(1000000002);
}

void SerializeTestAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    awakeModes.push_back(mode);
    SerializeTestJournal().push_back(std::string("Awake(") + GetName() + "," + std::to_string(mode) + ")");
}

template <class TransferFunction> void SerializeTestBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(target, "m_Target");
    transfer.Transfer(others, "m_Others");
    transfer.Transfer(speed, "m_Speed");
}
VELMO_IMPLEMENT_OBJECT_SERIALIZE(SerializeTestBehaviour)

template <class TransferFunction> void SerializeTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(number, "m_Number");
    transfer.Transfer(small, "m_Small");
    transfer.Align();
    transfer.Transfer(words, "m_Words");
    transfer.Transfer(point, "m_Point");
    transfer.Transfer(rotation, "m_Rotation");
    transfer.Transfer(colour, "m_Colour");
    transfer.Transfer(next, "m_Next");
}
VELMO_IMPLEMENT_OBJECT_SERIALIZE(SerializeTestAsset)

namespace
{
void RegisterSerializeTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<SerializeTestBehaviour>(registry, TypeOf<Behaviour>(), "SerializeTestBehaviour",
                                              kClassIDSerializeTestBehaviour);
    RegisterTestClass<SerializeTestAsset>(registry, TypeOf<NamedObject>(), "SerializeTestAsset",
                                          kClassIDSerializeTestAsset);
}

const bool gSerializeTestRegistration = AddObjectModelTestRegistration(RegisterSerializeTestClasses, nullptr);

class CollectFunctor : public PPtrRemapTransfer::Functor
{
  public:
    int Remap(int instanceID, uint32_t metaFlags) override
    {
        ids.emplace_back(instanceID, metaFlags);
        return instanceID;
    }
    std::vector<std::pair<int, uint32_t>> ids;
};
} // namespace

namespace serialize_test
{
std::vector<uint8_t> WriteObject(Object& object, uint32_t flags)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBytes(object, bytes, flags);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool ReadObject(const std::vector<uint8_t>& bytes, Object& object, uint32_t flags)
{
    // Small blocks, so that values straddle them.
    transfer_test::BlockSource source(bytes, 16);
    StreamedReadTransfer transfer(flags, kMemBaseObject);
    transfer.SetCacheReader(source.GetReader(), 0, bytes.size());
    object.TransferStreamedRead(transfer);
    const bool failed = transfer.HasFailed();
    return transfer.End() == bytes.size() && !failed;
}

std::vector<std::pair<int, uint32_t>> CollectReferences(Object& object, uint32_t flags)
{
    CollectFunctor functor;
    PPtrRemapTransfer transfer(flags, functor, false);
    object.TransferRemapPPtr(transfer);
    return functor.ids;
}
} // namespace serialize_test
