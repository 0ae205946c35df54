#pragma once
// An object's stored data opened along its type tree, so that the data writer can store deliberately
// altered layouts for tests: renamed fields, retyped primitives (their values converted), removed and
// added fields, other type names and versions. The layout and the values are edited together and saved
// as a new tree with matching data.
//
// Fields are named by a path of field names from the root ("m_Component/Array/data/component"); inside
// an array ("Array/data/...") an edit applies to the element layout and to every element.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Containers/dynamic_array.h"

class TypeTree;

class TypeTreeDocument
{
  public:
    struct Node
    {
        std::string name;
        std::string type;
        int32_t byteSize = -1;
        uint32_t metaFlags = 0;
        int16_t version = 1;
        bool isArray = false;
        // Arrays: the count and the element.
        std::vector<Node> children;
    };
    struct Value
    {
        // A leaf's bytes, in this machine's byte order.
        std::vector<uint8_t> bytes;
        // A compound value: one per child of its node. An array: its elements.
        std::vector<Value> children;
    };

    // Decodes the data along the tree; false when they do not fit each other.
    bool Load(const TypeTree& tree, const uint8_t* data, size_t size, bool bigEndian);
    // The tree (byte sizes and align marks recomputed upwards) and the data, in the byte order asked.
    bool Save(TypeTree& tree, dynamic_array<uint8_t>& data, bool bigEndian) const;

    // The edits; false when the path names no field (or, for RetypePrimitive, no primitive).
    bool RenameField(const std::string& path, const std::string& newName);
    bool SetTypeString(const std::string& path, const std::string& newType);
    bool SetVersion(const std::string& path, int16_t version);
    // Converts every value of the field to the new primitive type ("int", "float", "UInt8", ...).
    bool RetypePrimitive(const std::string& path, const std::string& newType);
    bool RemoveField(const std::string& path);
    // A primitive field with the value (converted to its type), at position index of the parent's
    // fields (parentPath "" is the root).
    bool AddPrimitiveField(const std::string& parentPath, size_t index, const std::string& name,
                           const std::string& type, double value);
    // A string field.
    bool AddStringField(const std::string& parentPath, size_t index, const std::string& name,
                        const std::string& text);

    Node& GetRoot() { return m_Root; }
    Value& GetRootValue() { return m_Value; }
    // The field's value in the root (not inside arrays); null when there is none.
    const Value* FindValue(const std::string& path) const;
    Value* FindValue(const std::string& path)
    {
        return const_cast<Value*>(static_cast<const TypeTreeDocument*>(this)->FindValue(path));
    }

  private:
    Node m_Root;
    Value m_Value;
};
