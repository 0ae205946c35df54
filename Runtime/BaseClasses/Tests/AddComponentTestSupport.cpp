#include "Runtime/BaseClasses/Tests/AddComponentTestSupport.h"
#include "Runtime/BaseClasses/EngineClassRegistration.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"

VELMO_DEFINE_OBJECT_RECORD(JournalingComponent);

namespace AddComponentTestSupportInternals
{
void RegisterJournalingComponent(TypeRegistry& registry)
{
    registry.RegisterRuntimeType(MakeObjectTypeDescriptor<JournalingComponent>(
        TypeOf<Component>(), "JournalingComponent", "", kClassIDJournalingComponent, true, false));
}

void RegisterJournalingMessages()
{
    GetMessageHandler().RegisterCallback(TypeOf<JournalingComponent>(), kOnDidAddComponent,
                                         JournalingComponent::OnDidAddComponent, nullptr);
}

const bool gJournalingRegistration =
    AddObjectModelTestRegistration(RegisterJournalingComponent, RegisterJournalingMessages);

// The engine's table entries followed by a test's own.
template <class T> std::vector<T> EngineEntriesAnd(const T* engine, size_t count, const std::vector<T>& extra)
{
    std::vector<T> entries(engine, engine + count);
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}
} // namespace AddComponentTestSupportInternals

using namespace AddComponentTestSupportInternals;

std::vector<std::string>& AddComponentJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

std::vector<std::string> TakeAddComponentJournal()
{
    std::vector<std::string> journal;
    journal.swap(AddComponentJournal());
    return journal;
}

void JournalingComponent::Reset()
{
    AddComponentJournal().push_back("Reset(" + std::string(GetClassName()) + ")");
}

void JournalingComponent::SmartReset()
{
    AddComponentJournal().push_back("SmartReset(" + std::string(GetClassName()) + ")");
}

void JournalingComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    AddComponentJournal().push_back("Awake(" + std::string(GetClassName()) + "," + std::to_string(mode) +
                                    ")");
}

void JournalingComponent::OnDidAddComponent(Component* receiver, int, MessageData& data)
{
    Component* added = data.GetPointer<Component>();
    AddComponentJournal().push_back("OnDidAddComponent(" + std::string(receiver->GetClassName()) + ":" +
                                    (added != nullptr ? added->GetClassName() : "null") + ")");
}

ScopedStandInFactory::ScopedStandInFactory(const RuntimeTypeRecord* type, ObjectFactoryFunction factory)
    : m_Type(const_cast<RuntimeTypeRecord*>(type)), m_Previous(type->factory)
{
    m_Type->factory = factory;
}

ScopedStandInFactory::~ScopedStandInFactory()
{
    m_Type->factory = m_Previous;
}

void AddComponentTestBase::InstallTables(const std::vector<ComponentClassPair>& requirements,
                                         const std::vector<ComponentClassPair>& conflicts,
                                         const std::vector<int32_t>& repeatable)
{
    size_t count;
    const ComponentClassPair* engineRequirements = GetComponentRequirementPairs(count);
    const std::vector<ComponentClassPair> allRequirements = EngineEntriesAnd(engineRequirements, count, requirements);
    const ComponentClassPair* engineConflicts = GetComponentConflictPairs(count);
    const std::vector<ComponentClassPair> allConflicts = EngineEntriesAnd(engineConflicts, count, conflicts);
    const int32_t* engineRepeatable = GetRepeatableComponentClassIDs(count);
    const std::vector<int32_t> allRepeatable = EngineEntriesAnd(engineRepeatable, count, repeatable);

    m_Tables.Build(GetTypeRegistry(), allRequirements.data(), allRequirements.size(), allConflicts.data(),
                   allConflicts.size(), allRepeatable.data(), allRepeatable.size());
    SetComponentRequirementTables(&m_Tables);
    m_TablesInstalled = true;
}

void AddComponentTestBase::TearDown()
{
    GameObjectTest::TearDown();
    if (m_TablesInstalled)
        SetComponentRequirementTables(nullptr);
    AddComponentJournal().clear();
}

std::vector<std::string> AddComponentTestBase::ComponentClasses(const GameObject& gameObject)
{
    std::vector<std::string> classes;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const Component* component = gameObject.GetComponentAtIndex(i);
        classes.push_back(component != nullptr ? component->GetClassName() : "null");
    }
    return classes;
}
