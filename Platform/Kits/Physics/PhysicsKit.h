#pragma once
// The physics kit: the rigid-body simulation that the 3D physics module drives, behind names of our own.
//
// Behind it stands Bullet (Debian's libbullet-dev, single precision). The mapping:
// - Scene: a btDiscreteDynamicsWorld with its own broadphase, dispatcher and solver; one step of the
//   scene is one btDiscreteDynamicsWorld::stepSimulation (step, 0), run as one task of the caller's task
//   runner while the calling thread helps (Bullet as packaged is not built thread-safe, so the step is
//   never split further).
// - Actor: a btRigidBody (mass 0 when static or kinematic). An actor with one shape whose local pose is
//   the mass frame uses that shape's Bullet shape directly; any other actor uses a btCompoundShape whose
//   children are placed in the mass frame (centre of mass at the body's origin, as Bullet requires).
//   The actor's global pose is the body's transform times the inverse mass-frame pose.
// - Filter data: four 32-bit words per shape, handed to the caller's filter shader. Object pairs are
//   filtered through the world's btOverlapFilterCallback, child pairs of compound actors through
//   gCompoundChildShapePairCallback and gCompoundCompoundChildShapePairCallback (the shapes' user
//   pointers lead back to our shapes).
// - Trigger shapes never take part in Bullet's pairs. After each step the scene tests every trigger
//   shape against the shapes whose bounds it touches (GJK through the closest-point algorithms) and
//   diffs the overlapping pairs against those of the previous step: touch found and touch lost events.
// - Contacts: one Bullet manifold per shape pair (compound children told apart by the points' m_index0
//   and m_index1); after each step the touching pairs are diffed against the previous step's into touch
//   found, touch persists and touch lost events, as far as the pair flags of the filter shader ask, in
//   ascending order of the pair's shape ids.
// - Materials: friction and restitution are combined per contact point in gContactAddedCallback (called
//   by Bullet for every point that narrowphase adds or refreshes in each step): the larger combine mode
//   of the two materials wins; static friction applies while the point's tangential speed is below the
//   slip speed, dynamic friction above it; restitution only above the scene's bounce threshold.
// Bullet's global callbacks are process-wide: ours act only on objects that carry our tag and hand every
// other object to the callback that was installed before ours, so a plain Bullet world beside the kit
// behaves as if the kit were absent.
//
// Every call checks its values: a non-finite number or an impossible size is reported through the error
// callback and the call is ignored, so Bullet never sees it.
//
// All calls are made on one thread at a time (the module's main thread); only the filter shader runs on
// the task runner's thread during a step.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Bullet's classes behind the facade (never dereferenced outside the kit's sources).
class btCollisionShape;
class btCompoundShape;
class btRigidBody;

namespace PhysicsKit
{
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

struct Pose
{
    Vec3 p;
    Quat q;
};

struct FilterData
{
    uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};

// Pair flags that a filter shader answers and contact events carry.
enum PairFlag : uint32_t
{
    kPairSolveContact = 0x1,
    kPairModifyContacts = 0x2,
    kPairNotifyTouchFound = 0x4,
    kPairNotifyTouchPersists = 0x8,
    kPairNotifyTouchLost = 0x10,
    kPairNotifyContactPoints = 0x200,
    kPairDetectDiscreteContact = 0x400,
    kPairDetectCcdContact = 0x800,
    kPairContactDefault = kPairSolveContact | kPairDetectDiscreteContact,
    kPairTriggerDefault = kPairNotifyTouchFound | kPairNotifyTouchLost | kPairDetectDiscreteContact,
};

enum class FilterResult
{
    kKeep,
    kSuppress,
};

// The caller's pair filter: the two shapes' simulation filter data and trigger flags; writes the pair
// flags. Called on the step's thread.
typedef FilterResult (*FilterShader)(const FilterData& a, bool aTrigger, const FilterData& b, bool bTrigger,
                                     uint32_t& pairFlags);

enum class ErrorCode
{
    kDebugInfo,
    kDebugWarning,
    kInvalidParameter,
    kInvalidOperation,
    kOutOfMemory,
    kInternalError,
    kPerfWarning,
};

typedef void (*ErrorCallback)(ErrorCode code, const char* message, const char* file, int line);
// The receiver of the kit's reports (null: reports are dropped).
void SetErrorCallback(ErrorCallback callback);
void ReportError(ErrorCode code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

enum class CombineMode : uint8_t
{
    kAverage = 0,
    kMin = 1,
    kMultiply = 2,
    kMax = 3,
};

// How long a point may slide slower than this and still count as resting (static friction), m/s.
inline constexpr float kStaticFrictionSlipSpeed = 0.05f;
inline constexpr uint32_t kMaxShapesPerScene = 262143;
inline constexpr uint32_t kMaxMaterials = 65535;

class Material
{
  public:
    float staticFriction = 0.6f;
    float dynamicFriction = 0.6f;
    float restitution = 0.0f;
    CombineMode frictionCombine = CombineMode::kAverage;
    CombineMode restitutionCombine = CombineMode::kAverage;

    // Values are checked: a negative or non-finite friction, or a restitution outside 0..1, is reported
    // and ignored.
    void SetStaticFriction(float value);
    void SetDynamicFriction(float value);
    void SetRestitution(float value);
    void SetFrictionCombineMode(CombineMode mode);
    void SetRestitutionCombineMode(CombineMode mode);

    // Shapes hold a reference: a released material lives on until its last shape lets it go.
    void AddRef() { ++m_References; }
    void RemoveRef();

  private:
    uint32_t m_References = 1;
};

// Materials count against kMaxMaterials; CreateMaterial answers null beyond it (with a report).
Material* CreateMaterial(float staticFriction, float dynamicFriction, float restitution);
void ReleaseMaterial(Material* material);
uint32_t GetMaterialCount();

// The combined value of two coefficients under the larger of the two modes.
float CombineCoefficients(float a, CombineMode modeA, float b, CombineMode modeB);

class ConvexMesh;
class TriangleMesh;

// Mesh data to cook: positions and triangle indices (three per triangle).
struct MeshSource
{
    const Vec3* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint32_t* indices = nullptr;
    uint32_t indexCount = 0;
};

inline constexpr uint32_t kMaxHullVertices = 256;

// Cooking (KitCooking.cpp). A convex mesh is the hull of the vertices (at most kMaxHullVertices, the
// inflation kept as its margin); a triangle mesh keeps the triangles. Both answer null, reported, for
// empty or non-finite vertices, indices beyond the vertices, or a flat hull.
ConvexMesh* CookConvexMesh(const MeshSource& source, float inflation);
TriangleMesh* CookTriangleMesh(const MeshSource& source);
// Baked bytes of our own format (PhysicsKitMeshFormat.h); the readers check every size, count, index and
// value before they build anything and answer null, reported, for bytes they refuse.
void BakeConvexMesh(const ConvexMesh& mesh, std::vector<uint8_t>& out);
void BakeTriangleMesh(const TriangleMesh& mesh, std::vector<uint8_t>& out);
ConvexMesh* ReadConvexMesh(const uint8_t* bytes, size_t size);
TriangleMesh* ReadTriangleMesh(const uint8_t* bytes, size_t size);
// Meshes are shared by the shapes that use them: each holds a reference.
void ReleaseConvexMesh(ConvexMesh* mesh);
void ReleaseTriangleMesh(TriangleMesh* mesh);
size_t GetConvexMeshVertexCount(const ConvexMesh& mesh);
size_t GetTriangleMeshTriangleCount(const TriangleMesh& mesh);

class HeightField;

// A height field: rows x columns samples (row-major, rows along x, columns along z), each at most
// kMaxHeightSample. At least 2 x 2 samples; the sample count stays within kMaxHeightFieldSamples.
struct HeightFieldSource
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    const int16_t* samples = nullptr;
};
inline constexpr int16_t kMaxHeightSample = 32766;
inline constexpr uint64_t kMaxHeightFieldSamples = 1ull << 26;

// Null, reported, for a size or a sample out of range. Held by reference count like the meshes.
HeightField* CreateHeightField(const HeightFieldSource& source);
void ReleaseHeightField(HeightField* field);
uint32_t GetHeightFieldRows(const HeightField& field);
uint32_t GetHeightFieldColumns(const HeightField& field);
int16_t GetHeightFieldSample(const HeightField& field, uint32_t row, uint32_t column);
// The collision shape over the samples (heights in sample units, one unit between rows and columns,
// centred on its bounds as Bullet's height-field shape is), built once and owned by the field.
btCollisionShape* GetHeightFieldShape(HeightField& field);

enum class GeometryType : uint8_t
{
    kSphere,
    kBox,
    kCapsule,
    kConvexMesh,
    kTriangleMesh,
};

struct Geometry
{
    GeometryType type = GeometryType::kSphere;
    Vec3 halfExtents;        // box
    float radius = 0.5f;     // sphere, capsule
    float halfHeight = 0.5f; // capsule: half the length of the segment between the caps
    int axis = 0;            // capsule: 0 x, 1 y, 2 z
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    Vec3 meshScale{1.0f, 1.0f, 1.0f};

    static Geometry Sphere(float radius);
    static Geometry Box(const Vec3& halfExtents);
    static Geometry Capsule(float radius, float halfHeight, int axis);
    // Whether every size is finite and positive (meshes: present, scale finite and non-zero).
    bool IsValid() const;
};

class Actor;
class Scene;
struct ActorBody;

class Shape
{
  public:
    Actor* GetActor() const { return m_Actor; }
    const Geometry& GetGeometry() const { return m_Geometry; }
    const Pose& GetLocalPose() const { return m_LocalPose; }
    // Unique in the process, never reused; pairs are ordered by it.
    uint64_t GetId() const { return m_Id; }
    bool IsTrigger() const { return m_Trigger; }
    bool IsSimulationShape() const { return m_Simulation; }
    bool IsQueryShape() const { return m_Query; }
    Material* GetMaterial() const { return m_Material; }
    const FilterData& GetSimulationFilterData() const { return m_SimFilter; }
    const FilterData& GetQueryFilterData() const { return m_QueryFilter; }
    Pose GetGlobalPose() const;
    // The world box of the shape at its global pose.
    void GetWorldBounds(Vec3& lower, Vec3& upper) const;

    // Setting the simulation filter data (even unchanged) makes the scene filter the shape's pairs anew.
    void SetSimulationFilterData(const FilterData& data);
    void SetQueryFilterData(const FilterData& data) { m_QueryFilter = data; }
    void SetMaterial(Material* material);
    void SetLocalPose(const Pose& pose);
    void SetGeometry(const Geometry& geometry);
    // A trigger shape is never a simulation shape.
    void SetFlags(bool simulation, bool trigger, bool query);
    // The distance at which the shape starts to make contacts: a pair of actors makes contact points from
    // the sum of their largest offsets on (never closer than Bullet's own threshold).
    void SetContactOffset(float offset);
    float GetContactOffset() const { return m_ContactOffset; }

    void* userData = nullptr;

  private:
    friend class Actor;
    friend class Scene;
    friend struct ActorBody;
    Shape() = default;
    ~Shape();

    Actor* m_Actor = nullptr;
    Geometry m_Geometry;
    Pose m_LocalPose;
    uint64_t m_Id = 0;
    bool m_Trigger = false;
    bool m_Simulation = true;
    bool m_Query = true;
    float m_ContactOffset = 0.0f;
    Material* m_Material = nullptr;
    FilterData m_SimFilter;
    FilterData m_QueryFilter;
    btCollisionShape* m_BulletShape = nullptr;
    int m_ChildIndex = -1;
    bool m_MeshReferenced = false;
};

enum class ForceMode
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kAcceleration = 3,
};

class Actor
{
  public:
    bool IsDynamic() const { return m_Dynamic; }
    Scene* GetScene() const { return m_Scene; }
    Pose GetGlobalPose() const;
    void SetGlobalPose(const Pose& pose, bool wake = true);

    // A new shape of the geometry, at the local pose; null (reported) for an invalid geometry or pose.
    Shape* CreateShape(const Geometry& geometry, Material* material, const Pose& localPose);
    void ReleaseShape(Shape* shape);
    size_t GetShapeCount() const { return m_Shapes.size(); }
    Shape* GetShape(size_t index) const { return m_Shapes[index]; }

    // Dynamic actors only (others ignore them).
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetMassSpaceInertia(const Vec3& inertia);
    Vec3 GetMassSpaceInertia() const { return m_Inertia; }
    void SetCMassLocalPose(const Pose& pose);
    Pose GetCMassLocalPose() const { return m_CMassLocal; }
    // Centre of mass and inertia from the shapes (uniform density), total mass as given. Triangle meshes
    // add no mass; with no solid shape the centre is the origin and the inertia (1, 1, 1) x mass.
    void UpdateMassAndInertia(float mass);

    void SetLinearVelocity(const Vec3& velocity, bool wake = true);
    Vec3 GetLinearVelocity() const;
    void SetAngularVelocity(const Vec3& velocity, bool wake = true);
    Vec3 GetAngularVelocity() const;
    void SetDamping(float linear, float angular);
    void SetMaxAngularVelocity(float value);
    float GetMaxAngularVelocity() const { return m_MaxAngularVelocity; }
    void AddForce(const Vec3& force, ForceMode mode, bool wake = true);
    void AddTorque(const Vec3& torque, ForceMode mode, bool wake = true);
    void AddForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode, bool wake = true);
    Vec3 GetVelocityAtPosition(const Vec3& position) const;
    void ClearForces();

    void SetKinematic(bool kinematic);
    bool IsKinematic() const { return m_Kinematic; }
    // Kinematic actors: the pose reached at the end of the next step (velocities follow from it).
    void SetKinematicTarget(const Pose& target);
    // Kinematic actors: placed at once (queries see the new pose) while the next step still starts from
    // the pose the actor had after the last step, so the step gives it the velocity of the whole move and
    // the bodies it touches are pushed and carried.
    void MoveKinematic(const Pose& pose);

    void SetGravityEnabled(bool enabled);
    bool IsGravityEnabled() const { return m_Gravity; }
    // The energy per unit mass below which the actor may sleep; mapped to Bullet's speed thresholds
    // (speed = sqrt(2 x energy)).
    void SetSleepThreshold(float energy);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void WakeUp();
    void PutToSleep();
    bool IsSleeping() const;
    void SetContinuousDetection(bool enabled);
    // Solver iterations the actor asks for (each 1..255). Bullet solves a step with one count for the
    // whole world: a step runs as many position iterations as its most demanding awake dynamic actor asks,
    // and never fewer than the scene's own count. Velocity iterations are kept and read back only.
    void SetSolverIterationCounts(uint32_t position, uint32_t velocity);
    uint32_t GetPositionIterations() const { return m_PositionIterations; }
    uint32_t GetVelocityIterations() const { return m_VelocityIterations; }
    // The largest speed at which the solver pushes the actor out of a deep penetration (positive).
    void SetMaxDepenetrationVelocity(float value);
    float GetMaxDepenetrationVelocity() const { return m_MaxDepenetrationVelocity; }
    // Per-axis factors for linear and angular motion (1 free, 0 locked).
    void SetMotionLocks(const Vec3& linear, const Vec3& angular);

    void* userData = nullptr;

  private:
    friend class Scene;
    friend class Shape;
    friend class Joint;
    friend struct ActorBody;
    Actor() = default;
    ~Actor();

    void Rebuild();
    void RefreshMassProperties();

    Scene* m_Scene = nullptr;
    bool m_Dynamic = false;
    bool m_Kinematic = false;
    bool m_Gravity = true;
    bool m_InWorld = false;
    bool m_HasTarget = false;
    float m_Mass = 1.0f;
    float m_SleepThreshold = 0.005f;
    float m_MaxAngularVelocity = 7.0f;
    float m_MaxDepenetrationVelocity = 1e32f;
    uint32_t m_PositionIterations = 4;
    uint32_t m_VelocityIterations = 1;
    Vec3 m_Inertia{1.0f, 1.0f, 1.0f};
    Pose m_CMassLocal;
    Pose m_Target;
    std::vector<Shape*> m_Shapes;
    btRigidBody* m_Body = nullptr;
    btCompoundShape* m_Compound = nullptr;
    btCollisionShape* m_EmptyShape = nullptr;
};

struct ContactPoint
{
    Vec3 position;
    // From shape 1 towards shape 0.
    Vec3 normal;
    float separation = 0.0f;
    Vec3 impulse;
    int faceIndex0 = -1;
    int faceIndex1 = -1;
};

// One shape pair's events of a step. Shapes are ordered by id (shape0's is the lower).
struct ContactPair
{
    Shape* shape0 = nullptr;
    Shape* shape1 = nullptr;
    uint32_t events = 0; // kPairNotifyTouchFound / Persists / Lost
    uint32_t pairFlags = 0;
    size_t firstPoint = 0;
    size_t pointCount = 0;
};

// One trigger pair's event of a step. A shape that was released before the step is reported as removed
// (its pointer null, its id and user data as they were).
struct TriggerPair
{
    uint32_t status = 0; // kPairNotifyTouchFound or kPairNotifyTouchLost
    Shape* triggerShape = nullptr;
    Shape* otherShape = nullptr;
    uint64_t triggerId = 0;
    uint64_t otherId = 0;
    void* triggerUserData = nullptr;
    void* otherUserData = nullptr;
    bool triggerRemoved = false;
    bool otherRemoved = false;
};

struct SceneDesc
{
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    FilterShader filterShader = nullptr;
    float bounceThreshold = 2.0f;
    bool kinematicKinematicPairs = false;
    bool kinematicStaticPairs = false;
};

// How a step runs: submit queues a task on another thread, helpOnce runs one queued task on the
// calling thread and answers whether it ran one. Null runner: the step runs on the calling thread.
struct TaskRunner
{
    void (*submit)(void (*task)(void*), void* taskData, void* context) = nullptr;
    bool (*helpOnce)(void* context) = nullptr;
    void* context = nullptr;
};

class Joint;
struct SceneInternals;

// One hit of a query: at most one per shape. Distance 0 marks a shape that the swept or cast shape
// already overlapped at its start (point (0, 0, 0), normal against the direction).
struct QueryHit
{
    Shape* shape = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0.0f;
    int faceIndex = -1;
    float u = 0.0f, v = 0.0f;
};

// Pairwise geometry queries of convex geometries (KitQueries.cpp). ComputePenetration: whether a at its pose
// overlaps b at its pose, and the direction (unit) and depth that move a out of b. ClosestPoint: the point of
// the geometry nearest to the point; false (closest = point) when the point is inside or on it. Both
// answer false for triangle meshes and invalid values.
bool ComputePenetration(const Geometry& a, const Pose& poseA, const Geometry& b, const Pose& poseB,
                        Vec3& direction, float& depth);
bool ClosestPoint(const Geometry& geometry, const Pose& pose, const Vec3& point, Vec3& closest);

// Decides per candidate shape whether it may be hit (the caller's layers, triggers and ignored pairs).
using QueryFilter = std::function<bool(const Shape& shape)>;

class Scene
{
  public:
    // Null (reported) when the description holds a non-finite value.
    static Scene* Create(const SceneDesc& desc);
    // Releases every actor, shape and joint still in the scene.
    void Release();

    Actor* CreateStaticActor(const Pose& pose);
    Actor* CreateDynamicActor(const Pose& pose);
    void ReleaseActor(Actor* actor);
    size_t GetStaticActorCount() const;
    size_t GetDynamicActorCount() const;
    size_t GetShapeCount() const { return m_ShapeCount; }
    // Every actor, dynamic ones when dynamic is true, static ones otherwise.
    void GetActors(bool dynamic, std::vector<Actor*>& out) const;

    void SetGravity(const Vec3& gravity);
    Vec3 GetGravity() const { return m_Desc.gravity; }
    void SetBounceThreshold(float velocity);
    float GetBounceThreshold() const { return m_Desc.bounceThreshold; }

    // One step of the given length; false (reported) for a non-finite or non-positive step. Events of
    // the previous step are dropped.
    bool Simulate(float step, const TaskRunner* runner = nullptr);

    const std::vector<ContactPair>& GetContactPairs() const { return m_ContactPairs; }
    const std::vector<ContactPoint>& GetContactPoints() const { return m_ContactPoints; }
    const std::vector<TriggerPair>& GetTriggerPairs() const { return m_TriggerPairs; }
    // Joints broken by the last step, in creation order.
    const std::vector<Joint*>& GetBrokenJoints() const { return m_BrokenJoints; }

    const SceneDesc& GetDesc() const { return m_Desc; }
    // Queries against the query shapes (KitQueries.cpp); hits in candidate order, one per shape.
    // A ray longer than maxDistance is cut; backfaces of triangle meshes count only when asked.
    void Raycast(const Vec3& origin, const Vec3& unitDirection, float maxDistance, bool hitBackfaces,
                 const QueryFilter& filter, std::vector<QueryHit>& hits) const;
    // A convex geometry (sphere, box, capsule, convex mesh) moved from pose along the direction.
    // Shapes it overlaps at the start are reported with distance 0 when initialOverlaps is set.
    void Sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDirection, float maxDistance,
               bool initialOverlaps, const QueryFilter& filter, std::vector<QueryHit>& hits) const;
    // The shapes that overlap the geometry at the pose.
    void Overlap(const Geometry& geometry, const Pose& pose, const QueryFilter& filter,
                 std::vector<Shape*>& shapes) const;

    SceneInternals& GetInternals() const { return *m_Internals; }

  private:
    friend class Actor;
    friend class Shape;
    friend class Joint;
    Scene() = default;
    ~Scene();

    void AddToWorld(Actor* actor);
    void RemoveFromWorld(Actor* actor);
    void ShapeReleased(Shape* shape);
    void CollectContacts();
    void CollectTriggers();
    void PostStep(float step);

    SceneDesc m_Desc;
    SceneInternals* m_Internals = nullptr;
    size_t m_ShapeCount = 0;
    std::vector<ContactPair> m_ContactPairs;
    std::vector<ContactPoint> m_ContactPoints;
    std::vector<TriggerPair> m_TriggerPairs;
    std::vector<Joint*> m_BrokenJoints;
};

// Conversions and checks shared by the kit's callers.
bool IsFinite(const Vec3& v);
bool IsFinite(const Quat& q);
bool IsFinite(const Pose& p);
} // namespace PhysicsKit
