// GpibController: drives the stand-in GPIB board from another process.
//   GpibController <port|port file> <reply file> <request>...
// Sends each request line (protocol.h) in turn and writes each reply line
// to the reply file; exit code 0 when every reply came, 1 otherwise.
#include "gpib_board/controller.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: GpibController <port|port file> <reply file> <request>...\n");
        return 2;
    }
    std::string where = argv[1];
    long port = std::strtol(where.c_str(), nullptr, 10);
    if (where.find_first_not_of("0123456789") != std::string::npos) {
        auto p = gpib_board::read_port_file(where);
        port = p ? *p : 0;
    }
    gpib_board::Controller controller;
    if (port <= 0 || port > 65535 || !controller.connect(std::uint16_t(port))) {
        std::fprintf(stderr, "GpibController: no board at %s\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::trunc);
    int result = 0;
    for (int i = 3; i < argc; ++i) {
        std::string reply = controller.request(argv[i], 60000);
        if (reply.empty())
            result = 1;
        out << reply << "\n";
    }
    return result;
}
