#pragma once
// The schema of one message: its fields in wire order. Encodings carry no tags or names; both sides
// must hold the same schema for a message id.
#include <cstdint>
#include <string>
#include <vector>

struct FieldSpec
{
    std::string name;  // the Lua table key
    // C/c u8/i8, H/h u16/i16, I/i u32/i32, L/l i64, f float, s u16 count + bytes, D/U nested record,
    // T u16 count + records. Both counts are unsigned, up to 65535 in either direction. Any other
    // letter fails every encoding and decoding that reaches it.
    char type = 0;
    std::vector<FieldSpec> fields;  // sub-fields of D, U and T
    // The fewest bytes an encoding of this field takes; lets the decoder refuse a list count that
    // the remaining bytes cannot hold before it allocates anything.
    uint32_t min_size = 0;
    // Slot of the name among its schema's distinct field names (set when the schema is stored).
    int key_slot = 0;
};

struct MessageSchema
{
    uint32_t msg_id = 0;
    std::vector<FieldSpec> fields;
    int depth = 0;  // deepest nesting of records and lists
    // Codec-wide ids of the schema's distinct field names, by key slot.
    std::vector<int> key_ids;
};

// Deepest nesting of records and lists a schema may have; deeper schemas fail to register.
constexpr int kMaxSchemaNesting = 32;
