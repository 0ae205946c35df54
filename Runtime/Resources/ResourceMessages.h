#pragma once
// Paths and messages of the built-in resources and the resource manager.

// The path under which the built-in table asks the persistent manager for its objects; start-up maps it
// to the file kDefaultResourcesFileName of the data folder.
inline constexpr const char kDefaultResourcesPath[] = "Library/velmo default resources";
inline constexpr const char kDefaultResourcesFileName[] = "velmo default resources";
// The remap keys of start-up: the default resources path (paths compare without regard to case) and the
// extra built-in resources, each mapped to the file of that name in the data folder.
inline constexpr const char kDefaultResourcesRemapKey[] = "library/velmo default resources";
inline constexpr const char kBuiltinExtraResourcesPath[] = "Resources/velmo_builtin_extra";

// The one built-in resource that answers before the table is registered (with an error, as nothing is
// registered yet).
inline constexpr const char kSoftTextureName[] = "Soft.psd";

// A built-in lookup that finds no row, cannot load the row's object or loads one of an unrelated class
// (the text is "The resource " + name + " could not be loaded from the resource file!").
inline constexpr const char kResourceNotLoadedFormat[] = "The resource %s could not be loaded from the resource file!";
