// Process entry of the player; Platform/Host/Player/PlayerMain.h describes the run and its options.
#include "Platform/Host/Player/PlayerMain.h"

int main(int argc, char** argv)
{
    return RunPlayer(argc, argv);
}
