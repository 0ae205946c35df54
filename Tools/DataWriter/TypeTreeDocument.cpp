#include "Tools/DataWriter/TypeTreeDocument.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include "Runtime/Serialize/Transfer/TransferFlags.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"

namespace
{
typedef TypeTreeDocument::Node Node;
typedef TypeTreeDocument::Value Value;

std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size() && !path.empty())
    {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

int FindChild(const Node& node, const std::string& name)
{
    for (size_t i = 0; i < node.children.size(); ++i)
        if (node.children[i].name == name)
            return static_cast<int>(i);
    return -1;
}

Node BuildNode(const TypeTree& tree, TypeTreeCursor cursor)
{
    const TypeTreeNode& stored = cursor.GetNode();
    Node node;
    node.name = cursor.GetName();
    node.type = cursor.GetTypeString();
    node.byteSize = stored.byteSize;
    node.metaFlags = stored.metaFlags;
    node.version = stored.version;
    node.isArray = stored.IsArray();
    for (TypeTreeCursor child = cursor.FirstChild(); child.IsValid(); child = child.NextSibling())
        node.children.push_back(BuildNode(tree, child));
    return node;
}

class Decoder
{
  public:
    Decoder(const uint8_t* data, size_t size, bool swap) : m_Data(data), m_Size(size), m_Swap(swap) {}

    bool Decode(const Node& node, Value& value)
    {
        if (node.isArray)
        {
            int32_t count = 0;
            if (!Take(&count, 4, true) || count < 0 || static_cast<size_t>(count) > m_Size - m_Position)
                return false;
            value.children.resize(static_cast<size_t>(count));
            for (Value& element : value.children)
                if (!DecodeChild(node.children[1], element))
                    return false;
            return true;
        }
        if (node.children.empty())
        {
            if (node.byteSize < 0)
                return false;
            value.bytes.resize(static_cast<size_t>(node.byteSize));
            return Take(value.bytes.data(), value.bytes.size(), !IsUnswappedWord(node));
        }
        value.children.resize(node.children.size());
        for (size_t i = 0; i < node.children.size(); ++i)
            if (!DecodeChild(node.children[i], value.children[i]))
                return false;
        return true;
    }
    bool AtEnd() const { return m_Position == m_Size; }

    // The word of a 4-byte colour keeps its byte order in data of either order.
    static bool IsUnswappedWord(const Node& node) { return node.name == "rgba" && node.type == "unsigned int"; }

  private:
    bool DecodeChild(const Node& node, Value& value)
    {
        if (!Decode(node, value))
            return false;
        if ((node.metaFlags & kAlignBytesFlag) != 0)
            m_Position = std::min(m_Size, (m_Position + 3) & ~size_t(3));
        return true;
    }
    bool Take(void* destination, size_t n, bool swapWord)
    {
        if (n > m_Size - m_Position)
            return false;
        // An object without fields has no bytes (and its buffers may be null).
        if (n == 0)
            return true;
        memcpy(destination, m_Data + m_Position, n);
        m_Position += n;
        if (m_Swap && swapWord)
            std::reverse(static_cast<uint8_t*>(destination), static_cast<uint8_t*>(destination) + n);
        return true;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Swap;
};

void Encode(const Node& node, const Value& value, bool swap, dynamic_array<uint8_t>& data)
{
    auto put = [&](const uint8_t* bytes, size_t n, bool swapWord) {
        const size_t at = data.size();
        data.append(bytes, n);
        if (swap && swapWord)
            std::reverse(data.data() + at, data.data() + at + n);
    };
    auto encodeChild = [&](const Node& child, const Value& childValue) {
        Encode(child, childValue, swap, data);
        if ((child.metaFlags & kAlignBytesFlag) != 0)
            while (data.size() % 4 != 0)
                data.push_back(0);
    };
    if (node.isArray)
    {
        const int32_t count = static_cast<int32_t>(value.children.size());
        put(reinterpret_cast<const uint8_t*>(&count), 4, true);
        for (const Value& element : value.children)
            encodeChild(node.children[1], element);
        return;
    }
    if (node.children.empty())
    {
        put(value.bytes.data(), value.bytes.size(), !Decoder::IsUnswappedWord(node));
        return;
    }
    for (size_t i = 0; i < node.children.size(); ++i)
        encodeChild(node.children[i], value.children[i]);
}

// Byte sizes and the aligned-child mark, from the leaves up.
void Recompute(Node& node)
{
    if (node.children.empty())
        return;
    int32_t size = 0;
    bool alignedChild = false;
    for (Node& child : node.children)
    {
        Recompute(child);
        size = size < 0 || child.byteSize < 0 ? -1 : size + child.byteSize;
        alignedChild = alignedChild || (child.metaFlags & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) != 0;
    }
    node.byteSize = node.isArray ? -1 : size;
    node.metaFlags = alignedChild ? node.metaFlags | kAnyChildUsesAlignBytesFlag
                                  : node.metaFlags & ~static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag);
}

void Flatten(const Node& node, uint8_t depth, TypeTree& tree)
{
    const int index = tree.AddNode(depth, node.name.c_str(), node.type.c_str(), node.byteSize, node.metaFlags);
    TypeTreeNode& stored = tree.GetNode(static_cast<size_t>(index));
    stored.version = node.version;
    stored.typeFlags = node.isArray ? TypeTreeNode::kArrayTypeFlag : 0;
    for (const Node& child : node.children)
        Flatten(child, static_cast<uint8_t>(depth + 1), tree);
}

// Primitive values as numbers and back.
struct PrimitiveKind
{
    const char* type;
    int size;
    bool isFloat;
    bool isSigned;
};
const PrimitiveKind kKinds[] = {
    {"bool", 1, false, false},         {"char", 1, false, true},    {"SInt8", 1, false, true},
    {"UInt8", 1, false, false},        {"SInt16", 2, false, true},  {"UInt16", 2, false, false},
    {"int", 4, false, true},           {"unsigned int", 4, false, false}, {"SInt64", 8, false, true},
    {"UInt64", 8, false, false},       {"float", 4, true, true},    {"double", 8, true, true},
};

const PrimitiveKind* FindKind(const std::string& type)
{
    for (const PrimitiveKind& kind : kKinds)
        if (type == kind.type)
            return &kind;
    return nullptr;
}

double ToNumber(const PrimitiveKind& kind, const std::vector<uint8_t>& bytes)
{
    if (kind.isFloat)
    {
        if (kind.size == 4)
        {
            float f;
            memcpy(&f, bytes.data(), 4);
            return f;
        }
        double d;
        memcpy(&d, bytes.data(), 8);
        return d;
    }
    uint64_t raw = 0;
    memcpy(&raw, bytes.data(), static_cast<size_t>(kind.size));
    if (kind.isSigned && kind.size < 8 && (raw >> (kind.size * 8 - 1)) != 0)
        raw |= ~uint64_t(0) << (kind.size * 8);
    return kind.isSigned ? static_cast<double>(static_cast<int64_t>(raw)) : static_cast<double>(raw);
}

std::vector<uint8_t> FromNumber(const PrimitiveKind& kind, double value)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(kind.size));
    if (kind.isFloat)
    {
        if (kind.size == 4)
        {
            const float f = static_cast<float>(value);
            memcpy(bytes.data(), &f, 4);
        }
        else
        {
            memcpy(bytes.data(), &value, 8);
        }
        return bytes;
    }
    const uint64_t raw = kind.isSigned ? static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    memcpy(bytes.data(), &raw, static_cast<size_t>(kind.size));
    return bytes;
}

// The node a path names; null when there is none.
Node* FindNode(Node& root, const std::vector<std::string>& path)
{
    Node* node = &root;
    for (const std::string& name : path)
    {
        const int child = FindChild(*node, name);
        if (child < 0)
            return nullptr;
        node = &node->children[static_cast<size_t>(child)];
    }
    return node;
}

// Calls visit(value) for every value of the node the path names (every element's, inside arrays).
void VisitValues(Node& node, Value& value, const std::vector<std::string>& path, size_t depth,
                 const std::function<void(Value&)>& visit)
{
    if (depth == path.size())
    {
        visit(value);
        return;
    }
    const int child = FindChild(node, path[depth]);
    if (child < 0)
        return;
    if (node.isArray)
    {
        // Below an array only its element ("data") has values of its own.
        if (child == 1)
            for (Value& element : value.children)
                VisitValues(node.children[1], element, path, depth + 1, visit);
        return;
    }
    VisitValues(node.children[static_cast<size_t>(child)], value.children[static_cast<size_t>(child)], path,
                depth + 1, visit);
}

// The parent path and the field name of a path.
bool SplitParent(const std::string& path, std::vector<std::string>& parent, std::string& name)
{
    parent = SplitPath(path);
    if (parent.empty())
        return false;
    name = parent.back();
    parent.pop_back();
    return true;
}
} // namespace

bool TypeTreeDocument::Load(const TypeTree& tree, const uint8_t* data, size_t size, bool bigEndian)
{
    if (tree.IsEmpty())
        return false;
    m_Root = BuildNode(tree, TypeTreeCursor(&tree, 0));
    m_Value = Value();
    Decoder decoder(data, size, bigEndian);
    return decoder.Decode(m_Root, m_Value) && decoder.AtEnd();
}

bool TypeTreeDocument::Save(TypeTree& tree, dynamic_array<uint8_t>& data, bool bigEndian) const
{
    Node root = m_Root;
    Recompute(root);
    tree.Clear();
    Flatten(root, 0, tree);
    data.clear();
    Encode(root, m_Value, bigEndian, data);
    return true;
}

bool TypeTreeDocument::RenameField(const std::string& path, const std::string& newName)
{
    Node* node = FindNode(m_Root, SplitPath(path));
    if (node == nullptr || node == &m_Root)
        return false;
    node->name = newName;
    return true;
}

bool TypeTreeDocument::SetTypeString(const std::string& path, const std::string& newType)
{
    Node* node = FindNode(m_Root, SplitPath(path));
    if (node == nullptr)
        return false;
    node->type = newType;
    return true;
}

bool TypeTreeDocument::SetVersion(const std::string& path, int16_t version)
{
    Node* node = FindNode(m_Root, SplitPath(path));
    if (node == nullptr)
        return false;
    node->version = version;
    return true;
}

bool TypeTreeDocument::RetypePrimitive(const std::string& path, const std::string& newType)
{
    const std::vector<std::string> parts = SplitPath(path);
    Node* node = FindNode(m_Root, parts);
    const PrimitiveKind* to = FindKind(newType);
    const PrimitiveKind* from = node != nullptr ? FindKind(node->type) : nullptr;
    if (from == nullptr || to == nullptr || !node->children.empty())
        return false;
    VisitValues(m_Root, m_Value, parts, 0,
                [&](Value& value) { value.bytes = FromNumber(*to, ToNumber(*from, value.bytes)); });
    node->type = newType;
    node->byteSize = to->size;
    return true;
}

bool TypeTreeDocument::RemoveField(const std::string& path)
{
    std::vector<std::string> parentPath;
    std::string name;
    Node* parent = SplitParent(path, parentPath, name) ? FindNode(m_Root, parentPath) : nullptr;
    const int index = parent != nullptr && !parent->isArray ? FindChild(*parent, name) : -1;
    if (index < 0)
        return false;
    VisitValues(m_Root, m_Value, parentPath, 0,
                [&](Value& value) { value.children.erase(value.children.begin() + index); });
    parent->children.erase(parent->children.begin() + index);
    return true;
}

namespace
{
bool InsertField(Node& root, Value& rootValue, const std::string& parentPath, size_t index, Node field,
                 const Value& fieldValue)
{
    const std::vector<std::string> parts = SplitPath(parentPath);
    Node* parent = FindNode(root, parts);
    if (parent == nullptr || parent->isArray || index > parent->children.size())
        return false;
    VisitValues(root, rootValue, parts, 0,
                [&](Value& value) { value.children.insert(value.children.begin() + static_cast<long>(index), fieldValue); });
    parent->children.insert(parent->children.begin() + static_cast<long>(index), std::move(field));
    return true;
}
} // namespace

bool TypeTreeDocument::AddPrimitiveField(const std::string& parentPath, size_t index, const std::string& name,
                                         const std::string& type, double value)
{
    const PrimitiveKind* kind = FindKind(type);
    if (kind == nullptr)
        return false;
    Node field;
    field.name = name;
    field.type = type;
    field.byteSize = kind->size;
    Value fieldValue;
    fieldValue.bytes = FromNumber(*kind, value);
    return InsertField(m_Root, m_Value, parentPath, index, std::move(field), fieldValue);
}

bool TypeTreeDocument::AddStringField(const std::string& parentPath, size_t index, const std::string& name,
                                      const std::string& text)
{
    Node size{"size", "int", 4, kHideInEditorMask, 1, false, {}};
    Node character{"data", "char", 1, kHideInEditorMask, 1, false, {}};
    Node array{"Array", "Array", -1, kHideInEditorMask | kAlignBytesFlag, 1, true, {size, character}};
    Node field{name, "string", -1, 0, 1, false, {array}};
    Value characters;
    for (char c : text)
        characters.children.push_back(Value{{static_cast<uint8_t>(c)}, {}});
    Value fieldValue;
    fieldValue.children.push_back(characters);
    return InsertField(m_Root, m_Value, parentPath, index, std::move(field), fieldValue);
}

const TypeTreeDocument::Value* TypeTreeDocument::FindValue(const std::string& path) const
{
    const Node* node = &m_Root;
    const Value* value = &m_Value;
    for (const std::string& name : SplitPath(path))
    {
        const int child = FindChild(*node, name);
        if (child < 0 || node->isArray)
            return nullptr;
        node = &node->children[static_cast<size_t>(child)];
        value = &value->children[static_cast<size_t>(child)];
    }
    return value;
}
