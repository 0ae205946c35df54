// Stored forms of the 2D classes: round trips through the streamed write and read, the stored field
// order, reads of older versions through their stored type trees, and the consistency corrections.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <limits>
#include <string>
#include <vector>
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/Transfer/SafeReadTransfer.h"
#include "Runtime/Serialize/Transfer/StreamedReadTransfer.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace
{
template <class T> T* NewObject()
{
    T* object = static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

struct ObjectDeleter
{
    void operator()(Object* object) const { Object::DeleteObject(object); }
};
template <class T> using Owned = std::unique_ptr<T, ObjectDeleter>;
template <class T> Owned<T> Make()
{
    return Owned<T>(NewObject<T>());
}

std::vector<uint8_t> Write(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToBytes(object, bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool ReadStreamed(const std::vector<uint8_t>& bytes, Object& object)
{
    transfer_test::BlockSource source(bytes, 16);
    StreamedReadTransfer transfer(0, kMemBaseObject);
    transfer.SetCacheReader(source.GetReader(), 0, bytes.size());
    object.TransferStreamedRead(transfer);
    const bool failed = transfer.HasFailed();
    return transfer.End() == bytes.size() && !failed;
}

// The object written, its stored tree edited, and read back into `into` through the edited tree.
bool ReadAltered(Object& source, Object& into, const std::function<void(TypeTreeDocument&)>& edit)
{
    TypeTree tree;
    GenerateTypeTree(source, tree);
    const std::vector<uint8_t> bytes = Write(source);
    TypeTreeDocument document;
    if (!document.Load(tree, bytes.data(), bytes.size(), false))
        return false;
    edit(document);
    TypeTree storedTree;
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    if (!document.Save(storedTree, stored, false))
        return false;
    const std::vector<uint8_t> storedBytes(stored.begin(), stored.end());
    transfer_test::BlockSource blocks(storedBytes, 16);
    SafeReadTransfer transfer(0, kMemBaseObject);
    transfer.SetCacheReader(blocks.GetReader(), 0, storedBytes.size(), storedTree);
    into.TransferSafeRead(transfer);
    const bool failed = transfer.HasFailed();
    return transfer.End() == storedBytes.size() && !failed;
}

std::vector<std::string> TopLevelFields(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    std::vector<std::string> names;
    for (const TypeTreeNode& node : tree.GetNodes())
    {
        if (node.depth == 1)
            names.push_back(tree.GetName(node));
    }
    return names;
}

TEST(StoredForms2D, SettingsRoundTripAndKeepTheirStoredOrder)
{
    Owned<Physics2DSettings> source = Make<Physics2DSettings>();
    source->SetChangeStopsCallbacks(true);
    source->SetAutoSimulation(false);
    source->IgnoreLayerCollision(3, 9, true);
    Owned<Physics2DSettings> read = Make<Physics2DSettings>();
    ASSERT_TRUE(ReadStreamed(Write(*source), *read));
    EXPECT_TRUE(read->GetChangeStopsCallbacks());
    EXPECT_FALSE(read->GetAutoSimulation());
    EXPECT_FALSE(read->GetLayerCollision(9, 3));
    EXPECT_TRUE(read->GetLayerCollision(9, 4));

    const std::vector<std::string> fields = TopLevelFields(*source);
    const auto at = [&](const char* name)
    { return std::find(fields.begin(), fields.end(), name) - fields.begin(); };
    EXPECT_EQ(at("m_AngularSleepTolerance") + 1, at("m_DefaultContactOffset"));
    EXPECT_EQ(at("m_DefaultContactOffset") + 1, at("m_AutoSimulation"));
    EXPECT_EQ(at("m_Gravity") + 1, at("m_DefaultMaterial"));
    EXPECT_EQ(static_cast<std::ptrdiff_t>(fields.size()) - 1, at("m_LayerCollisionMatrix"));
}

TEST(StoredForms2D, SettingsAndMaterialsAreCorrected)
{
    // Stored values out of range are corrected by the consistency check.
    for (auto [offset, expected] : {std::pair{5.0f, 1.0f}, std::pair{0.0f, 0.0001f}, std::pair{0.3f, 0.3f}})
    {
        Owned<Physics2DSettings> source = Make<Physics2DSettings>();
        Owned<Physics2DSettings> read = Make<Physics2DSettings>();
        ASSERT_TRUE(ReadAltered(*source, *read,
                                [offset](TypeTreeDocument& d)
                                {
                                    ASSERT_TRUE(d.RemoveField("m_DefaultContactOffset"));
                                    ASSERT_TRUE(d.AddPrimitiveField("", 15, "m_DefaultContactOffset", "float",
                                                                    offset));
                                    ASSERT_TRUE(d.RemoveField("m_VelocityIterations"));
                                    ASSERT_TRUE(d.AddPrimitiveField("", 3, "m_VelocityIterations", "int", 0));
                                }));
        read->CheckConsistency();
        EXPECT_FLOAT_EQ(expected, read->GetDefaultContactOffset()) << offset;
        EXPECT_EQ(1, read->GetVelocityIterations());
    }

    Owned<PhysicsMaterial2D> material = Make<PhysicsMaterial2D>();
    material->SetFriction(-1.0f);
    material->SetBounciness(2e5f);
    material->CheckConsistency();
    EXPECT_EQ(0.0f, material->GetFriction());
    EXPECT_EQ(100000.0f, material->GetBounciness());
}

// A matrix stored with fewer than 32 entries is completed: the missing layers collide with everything,
// and nothing is read past the stored entries.
TEST(StoredForms2D, AShortLayerMatrixIsCompletedWithCollidingLayers)
{
    Owned<Physics2DSettings> source = Make<Physics2DSettings>();
    source->IgnoreLayerCollision(0, 1, true);
    // The matrix is the last field: a count and the entries. Store 3 entries only.
    std::vector<uint8_t> bytes = Write(*source);
    ASSERT_GE(bytes.size(), 33u * 4u);
    bytes.resize(bytes.size() - 29 * 4);
    const uint32_t count = 3;
    std::memcpy(bytes.data() + bytes.size() - 4 * 4, &count, 4);
    Owned<Physics2DSettings> shortened = Make<Physics2DSettings>();
    ASSERT_TRUE(ReadStreamed(bytes, *shortened));
    EXPECT_EQ(3u, shortened->GetLayerCollisionMatrix().size());
    shortened->CheckConsistency();
    ASSERT_EQ(32u, shortened->GetLayerCollisionMatrix().size());
    EXPECT_FALSE(shortened->GetLayerCollision(0, 1));
    EXPECT_TRUE(shortened->GetLayerCollision(2, 20));
    EXPECT_TRUE(shortened->GetLayerCollision(20, 2));
    EXPECT_TRUE(shortened->GetLayerCollision(31, 31));
}

TEST(StoredForms2D, RigidbodiesRoundTripAndReadOlderVersions)
{
    Owned<Rigidbody2D> source = Make<Rigidbody2D>();
    source->SetBodyType(kRigidbodyKinematic2D);
    source->SetMass(3.5f);
    source->SetGravityScale(-2.0f);
    source->SetConstraints(kFreezePositionX2D);
    source->SetInterpolation(kExtrapolate2D);
    Owned<Rigidbody2D> read = Make<Rigidbody2D>();
    ASSERT_TRUE(ReadStreamed(Write(*source), *read));
    EXPECT_EQ(kRigidbodyKinematic2D, read->GetBodyType());
    EXPECT_EQ(3.5f, read->GetMass());
    EXPECT_EQ(-2.0f, read->GetGravityScale());
    EXPECT_EQ(kFreezePositionX2D, read->GetConstraints());
    EXPECT_EQ(kExtrapolate2D, read->GetInterpolation());

    // Version 1 kept a fixed-angle flag; up to version 3 a kinematic flag.
    struct Row
    {
        int version;
        const char* field;
        bool value;
        int32_t constraints;
        int32_t bodyType;
    } const rows[] = {
        {1, "m_FixedAngle", true, kFreezePositionX2D | kFreezeRotation2D, kRigidbodyKinematic2D},
        {3, "m_IsKinematic", true, kFreezePositionX2D, kRigidbodyKinematic2D},
        {3, "m_IsKinematic", false, kFreezePositionX2D, kRigidbodyDynamic2D},
        {4, "m_IsKinematic", false, kFreezePositionX2D,
         kRigidbodyKinematic2D}, // current: the flag is not read
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.field + std::string(" v") + std::to_string(row.version));
        Owned<Rigidbody2D> old = Make<Rigidbody2D>();
        ASSERT_TRUE(ReadAltered(*source, *old,
                                [&](TypeTreeDocument& d)
                                {
                                    ASSERT_TRUE(d.SetVersion("", static_cast<int16_t>(row.version)));
                                    ASSERT_TRUE(
                                        d.AddPrimitiveField("", 2, row.field, "bool", row.value ? 1 : 0));
                                }));
        EXPECT_EQ(row.constraints, old->GetConstraints());
        EXPECT_EQ(row.bodyType, old->GetBodyType());
    }
}

TEST(StoredForms2D, CollidersRoundTripAndReadTheOldCentreAsTheirOffset)
{
    Owned<BoxCollider2D> box = Make<BoxCollider2D>();
    box->SetSize(Vector2f(2.0f, 3.0f));
    box->SetOffset(Vector2f(1.0f, 2.0f));
    box->SetEdgeRadius(0.25f);
    Owned<BoxCollider2D> boxRead = Make<BoxCollider2D>();
    ASSERT_TRUE(ReadStreamed(Write(*box), *boxRead));
    EXPECT_EQ(Vector2f(2.0f, 3.0f), boxRead->GetSize());
    EXPECT_EQ(Vector2f(1.0f, 2.0f), boxRead->GetOffset());
    EXPECT_EQ(0.25f, boxRead->GetEdgeRadius());

    Owned<EdgeCollider2D> edge = Make<EdgeCollider2D>();
    const Vector2f points[] = {Vector2f(0, 0), Vector2f(1, 2), Vector2f(3, 1)};
    edge->SetPoints(points, 3);
    Owned<EdgeCollider2D> edgeRead = Make<EdgeCollider2D>();
    ASSERT_TRUE(ReadStreamed(Write(*edge), *edgeRead));
    EXPECT_EQ(std::vector<Vector2f>(points, points + 3), edgeRead->GetPoints());

    Owned<CapsuleCollider2D> capsule = Make<CapsuleCollider2D>();
    capsule->SetSize(Vector2f(1.0f, 4.0f));
    capsule->SetDirection(kCapsuleHorizontal2D);
    Owned<CapsuleCollider2D> capsuleRead = Make<CapsuleCollider2D>();
    ASSERT_TRUE(ReadStreamed(Write(*capsule), *capsuleRead));
    EXPECT_EQ(Vector2f(1.0f, 4.0f), capsuleRead->GetSize());
    EXPECT_EQ(kCapsuleHorizontal2D, capsuleRead->GetDirection());

    // Version 1 of the box and circle stored the offset as "m_Center"; a non-finite one becomes zero.
    const float inf = std::numeric_limits<float>::infinity();
    for (Vector2f center : {Vector2f(1.0f, 2.0f), Vector2f(inf, 0.0f)})
    {
        const Vector2f expected = std::isfinite(center.x) ? center : Vector2f();
        Owned<CircleCollider2D> circle = Make<CircleCollider2D>();
        circle->SetOffset(center);
        Owned<CircleCollider2D> circleRead = Make<CircleCollider2D>();
        ASSERT_TRUE(ReadAltered(*circle, *circleRead,
                                [](TypeTreeDocument& d)
                                {
                                    ASSERT_TRUE(d.SetVersion("", 1));
                                    ASSERT_TRUE(d.RenameField("m_Offset", "m_Center"));
                                }));
        EXPECT_EQ(expected, circleRead->GetOffset());
        Owned<BoxCollider2D> oldBox = Make<BoxCollider2D>();
        box->SetOffset(center);
        ASSERT_TRUE(ReadAltered(*box, *oldBox,
                                [](TypeTreeDocument& d)
                                {
                                    ASSERT_TRUE(d.SetVersion("", 1));
                                    ASSERT_TRUE(d.RenameField("m_Offset", "m_Center"));
                                }));
        EXPECT_EQ(expected, oldBox->GetOffset());
    }
}

TEST(StoredForms2D, CollidersAreCorrected)
{
    Owned<CapsuleCollider2D> capsule = Make<CapsuleCollider2D>();
    Owned<CapsuleCollider2D> badDirection = Make<CapsuleCollider2D>();
    const size_t last = TopLevelFields(*capsule).size() - 1;
    ASSERT_TRUE(ReadAltered(*capsule, *badDirection,
                            [last](TypeTreeDocument& d)
                            {
                                ASSERT_TRUE(d.RemoveField("m_Direction"));
                                ASSERT_TRUE(d.AddPrimitiveField("", last, "m_Direction", "int", 7));
                            }));
    badDirection->CheckConsistency();
    EXPECT_EQ(kCapsuleVertical2D, badDirection->GetDirection());
}
} // namespace
