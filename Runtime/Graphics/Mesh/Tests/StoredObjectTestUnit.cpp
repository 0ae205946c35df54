// The shared stored-form fixture, compiled into this test binary (the mesh tests round-trip meshes
// through the data writer and the persistent manager with it).
#include "Runtime/Testing/StoredObjectTest.cpp"
