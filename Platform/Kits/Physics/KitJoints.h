#pragma once
// The Bullet side of the kit's joints.
#include "Platform/Kits/Physics/KitInternals.h"
#include "Platform/Kits/Physics/PhysicsKitJoints.h"
