#pragma once
// The mesh class lives in the graphics library now; this header stays for the code that includes it here.
#include "Runtime/Graphics/Mesh/Mesh.h"
