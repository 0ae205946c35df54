// Process entry of the player. For now it brings up the engine foundation, logs one line and exits.
#include "Runtime/Logging/LogAssert.h"

int main(int argc, char** argv)
{
    LogString("Velmo player started");
    return 0;
}
