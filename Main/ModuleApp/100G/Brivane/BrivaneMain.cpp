// Brivane [file [switch]]: the GMP capture viewer (see ui/ViewerProgram.h).
#include "Brivane/ui/ViewerProgram.h"

int main(int argc, char **argv)
{
    return brivane::RunBrivane(argc, argv);
}
