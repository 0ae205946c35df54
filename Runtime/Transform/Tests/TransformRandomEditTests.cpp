// Random sequences of tree edits, checked after every step against a plain pointer tree that applies
// the same edits by its own rules, and world matrices checked against GLM products of the model's
// local values.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include "Runtime/Transform/Tests/TransformTestSupport.h"

namespace
{
struct ModelNode
{
    std::string name;
    Transform* transform = nullptr;
    ModelNode* parent = nullptr;
    std::vector<ModelNode*> children;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

class TransformRandomEditTest : public TransformTest
{
  protected:
    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_Random); }
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_Random); }

    ModelNode* RandomNode()
    {
        return m_Nodes.empty() ? nullptr : m_Nodes[static_cast<size_t>(Pick(static_cast<int>(m_Nodes.size())))].get();
    }

    static bool IsInSubtree(const ModelNode* node, const ModelNode* top)
    {
        for (const ModelNode* walk = node; walk != nullptr; walk = walk->parent)
            if (walk == top)
                return true;
        return false;
    }

    static void Unlink(ModelNode* node)
    {
        if (node->parent != nullptr)
        {
            std::vector<ModelNode*>& siblings = node->parent->children;
            siblings.erase(std::find(siblings.begin(), siblings.end(), node));
        }
        node->parent = nullptr;
    }

    void ReadLocalValues(ModelNode* node)
    {
        node->position = node->transform->GetLocalPosition();
        node->rotation = node->transform->GetLocalRotation();
        node->scale = node->transform->GetLocalScale();
    }

    void Create()
    {
        std::unique_ptr<ModelNode> node(new ModelNode);
        node->name = "n" + std::to_string(m_NextName++);
        ModelNode* parent = Pick(4) == 0 ? nullptr : RandomNode();
        node->transform = NewTransform(node->name.c_str(), parent != nullptr ? parent->transform : nullptr);
        node->transform->SetLocalPositionRotationScale(
            Vector3f(Uniform(-5.0f, 5.0f), Uniform(-5.0f, 5.0f), Uniform(-5.0f, 5.0f)),
            Quaternionf(Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f), Uniform(0.1f, 1.0f)),
            Vector3f::one * Uniform(0.6f, 1.5f));
        ReadLocalValues(node.get());
        node->parent = parent;
        if (parent != nullptr)
            parent->children.push_back(node.get());
        m_Nodes.push_back(std::move(node));
    }

    void Reparent()
    {
        ModelNode* node = RandomNode();
        ModelNode* target = Pick(5) == 0 ? nullptr : RandomNode();
        const bool keepWorld = Pick(2) == 0;
        const glm::dmat4 before = ReferenceWorldMatrix(*node->transform);
        const bool refused = target != nullptr && IsInSubtree(target, node);
        const bool result =
            node->transform->SetParent(target != nullptr ? target->transform : nullptr,
                                       keepWorld ? Transform::kWorldPositionStays : Transform::kLocalPositionStays);
        ASSERT_EQ(!refused, result) << node->name << " under " << (target != nullptr ? target->name : "none");
        if (refused || target == node->parent)
            return;
        Unlink(node);
        node->parent = target;
        if (target != nullptr)
            target->children.push_back(node);
        if (keepWorld)
        {
            EXPECT_TRUE(MatrixNear(node->transform->GetLocalToWorldMatrix(), before, 2e-4f)) << node->name;
            ReadLocalValues(node);
        }
    }

    void MoveAmongSiblings()
    {
        ModelNode* node = RandomNode();
        if (node->parent == nullptr)
            return;
        std::vector<ModelNode*>& siblings = node->parent->children;
        const int count = static_cast<int>(siblings.size());
        const int requested = Pick(count + 3) - 1;
        const size_t place = requested < 0 || requested >= count ? siblings.size() - 1 : static_cast<size_t>(requested);
        node->transform->SetSiblingIndex(requested, Pick(2) == 0);
        siblings.erase(std::find(siblings.begin(), siblings.end(), node));
        siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(place), node);
    }

    void Destroy()
    {
        ModelNode* node = RandomNode();
        DestroyHierarchy(node->transform);
        std::set<const ModelNode*> doomed;
        for (const std::unique_ptr<ModelNode>& each : m_Nodes)
            if (IsInSubtree(each.get(), node))
                doomed.insert(each.get());
        Unlink(node);
        m_Nodes.erase(std::remove_if(m_Nodes.begin(), m_Nodes.end(),
                                     [&doomed](const std::unique_ptr<ModelNode>& each)
                                     { return doomed.count(each.get()) != 0; }),
                      m_Nodes.end());
    }

    void Resize()
    {
        Transform* transform = RandomNode()->transform;
        transform->SetHierarchyCapacity(static_cast<uint32_t>(Pick(2 * transform->GetHierarchyCount() + 4)));
    }

    void Move()
    {
        ModelNode* node = RandomNode();
        node->transform->SetLocalPosition(Vector3f(Uniform(-5.0f, 5.0f), Uniform(-5.0f, 5.0f), 0.0f));
        ReadLocalValues(node);
    }

    static void AppendPreOrder(const ModelNode* node, std::string& order)
    {
        order += (order.empty() ? "" : ",") + node->name;
        for (const ModelNode* child : node->children)
            AppendPreOrder(child, order);
    }

    glm::dmat4 ModelWorldMatrix(const ModelNode* node) const
    {
        glm::dmat4 world(1.0);
        for (const ModelNode* walk = node; walk != nullptr; walk = walk->parent)
            world = ReferenceLocalMatrix(walk->position, walk->rotation, walk->scale) * world;
        return world;
    }

    void ExpectMatchesModel(int step, bool checkMatrices)
    {
        for (const std::unique_ptr<ModelNode>& node : m_Nodes)
        {
            Transform* transform = node->transform;
            ASSERT_EQ(node->parent != nullptr ? node->parent->transform : nullptr, transform->GetParent())
                << "step " << step << ": " << node->name;
            ASSERT_EQ(node->children.size(), static_cast<size_t>(transform->GetChildCount()));
            for (size_t i = 0; i < node->children.size(); ++i)
                ASSERT_EQ(node->children[i]->transform, transform->GetChild(static_cast<int>(i)));
            if (node->parent == nullptr)
            {
                ASSERT_EQ("", CheckHierarchyAgainstTree(*transform)) << "step " << step << ": " << node->name;
                std::string order;
                AppendPreOrder(node.get(), order);
                ASSERT_EQ(order, BlockOrder(*transform)) << "step " << step;
            }
            if (checkMatrices)
            {
                ASSERT_TRUE(MatrixNear(transform->GetLocalToWorldMatrix(), ModelWorldMatrix(node.get()), 2e-4f))
                    << "step " << step << ": " << node->name;
            }
        }
    }

    std::mt19937 m_Random{20260611};
    std::vector<std::unique_ptr<ModelNode>> m_Nodes;
    int m_NextName = 0;
};

TEST_F(TransformRandomEditTest, BlocksFollowThePointerTreeThroughRandomEdits)
{
    for (int i = 0; i < 12; ++i)
        Create();
    for (int step = 0; step < 2000; ++step)
    {
        const int operation = Pick(m_Nodes.size() < 8 ? 4 : 16);
        if (operation < 4)
            Create();
        else if (operation < 9)
            Reparent();
        else if (operation < 12)
            MoveAmongSiblings();
        else if (operation < 13)
            Destroy();
        else if (operation < 14)
            Resize();
        else
            Move();
        ASSERT_NO_FATAL_FAILURE(ExpectMatchesModel(step, step % 25 == 0));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectMatchesModel(-1, true));
}
} // namespace
