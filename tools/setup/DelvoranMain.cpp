// Delvoran: the setup utility (see ui/SetupProgram.h).
#include "SetupProgram.h"

int main(int argc, char **argv)
{
    return delvoran::RunDelvoran(argc, argv);
}
