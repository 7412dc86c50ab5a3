// Opens a file through the manager's file object from a process of its own
// and exits with the open's result: FileOpenProbe <path> read|write.
#include "CQvFlFile.h"

#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 1;
    CQvFlFile file;
    return std::strcmp(argv[2], "write") == 0 ? file.OpenForWrite(argv[1]) : file.OpenForRead(argv[1]);
}
