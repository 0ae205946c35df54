#pragma once
// Messages of the methods run on load.

// A stored method list names an entry that the stored tables do not have; the entry is skipped.
// (list name, position in the list, the index, the table's size)
inline constexpr const char kOnLoadMethodIndexOutOfRange[] =
    "RuntimeInitializeOnLoadManager: entry %d of %s names method %d, but only %d methods are stored; skipped";
// (method name, class index, class count)
inline constexpr const char kOnLoadClassIndexOutOfRange[] =
    "RuntimeInitializeOnLoadManager: method %s names class %d, but only %d classes are stored; skipped";
// (class name, assembly index, assembly count)
inline constexpr const char kOnLoadAssemblyIndexOutOfRange[] =
    "RuntimeInitializeOnLoadManager: class %s names assembly %d, but only %d assemblies are stored; skipped";
// (class name, namespace index, namespace count)
inline constexpr const char kOnLoadNamespaceIndexOutOfRange[] =
    "RuntimeInitializeOnLoadManager: class %s names namespace %d, but only %d namespaces are stored; skipped";
