/*
 * Runs one flash operation from the command line and returns its code. RunDownload checks the PC's
 * address, has Parse turn the arguments into a Request, and passes that to Run. Run loops over
 * stopping the tasks, where the firmware area needs it, and Operate, which picks the library call.
 * Lost connections are retried up to a limit, and a controller that does not answer before a
 * firmware write is written through the JTAG cable instead.
 */
#include "FlashDownload.h"

#include <Yarrowd.h>

#include "port/net_interfaces.h"
#include "port/paths.h"

#include <cstdlib>
#include <optional>

namespace download
{

namespace
{

constexpr int32_t kConnectMs = 1000;
constexpr int32_t kTransferMs = 360000;
constexpr int32_t kCommandMs = 1000;
constexpr int kFirstLimit = 10;
constexpr int kAfterJtagLimit = 30;
constexpr std::size_t kInterfaceRoom = 16;

std::string Usage(const std::string &name)
{
    std::string text = "Usage: " + name + " [0: No-check 1:Check] [Flash ROM Area No.] [Filename]\n";
    text += "\tFlash Rom Area No.0: Firmware Area\n";
    for (int area = 1; area <= 8; ++area)
        text += "\tFlash Rom Area No." + std::to_string(area) + ": FPGA Configration Area No." +
                std::to_string(area) + "\n";
    text += "\n                          OR\n\n";
    text += "Usage: " + name + " [2: Killing-tasks 3:Resetting-CPU] \n";
    return text;
}

std::string Retry(int attempts)
{
    return "Timeout. Retry " + std::to_string(attempts) + " times...\n";
}

// The address this PC must have: 169.254.1.1 on the units' network, else
// 127.0.0.1, where the emulator stands in for the controller. Nothing when
// it is there; otherwise the text and code to end with.
std::optional<std::string> NetworkCheck()
{
    const std::vector<port::NetInterface> interfaces = port::networkInterfaces();
    if (interfaces.empty())
        return std::string("WSAIoctl() error\n");
    // Only the first 16 addresses are looked at; a wanted address further down the list counts as
    // not found.
    std::vector<std::string> addresses;
    for (const port::NetInterface &i : interfaces)
        for (const port::Ipv4Address &a : i.ipv4)
            if (addresses.size() < kInterfaceRoom)
                addresses.push_back(port::dotted(a.address));
    const std::string wanted = port::onUnitsNetwork(addresses) ? "169.254.1.1" : "127.0.0.1";
    for (const std::string &a : addresses)
        if (a == wanted)
            return std::nullopt;
    return wanted + " is not found.\n";
}

struct Request {
    int operation = -1;
    int area = 0;
    std::string first;  // image, or the input of a conversion
    std::string second; // the output of a conversion
};

std::string ImagePath(const std::string &name)
{
    return port::nativePath(std::string(kImageFolder) + name);
}

bool ValidArea(int area)
{
    return area >= 0 && area <= 8;
}

// The argument count of each operation, the program's name included; 0 for
// an unknown one.
std::size_t ArgumentCount(int operation)
{
    // Operation 1 needs the program's name, operation, area and file, so 4. Operation 8 also has
    // 4, with two files and no area; operation 9 has an area and two files, so 5.
    switch (operation) {
    case 2:
    case 3:
        return 2;
    case 9:
        return 5;
    default:
        return operation >= 0 && operation <= 8 ? 4 : 0;
    }
}

std::optional<Request> Parse(const std::vector<std::string> &args)
{
    if (args.size() < 2)
        return std::nullopt;
    Request r;
    r.operation = std::atoi(args[1].c_str());
    if (args.size() != ArgumentCount(r.operation))
        return std::nullopt;
    if (r.operation == 2 || r.operation == 3)
        return r;
    // Every other operation but 8 names an area first; then one or two files.
    std::size_t next = 2;
    // For operation 9 the area is args[2] and the files are args[3] and args[4]. For operation 8
    // the files are args[2] and args[3]. For operation 0 next reaches 4, the argument count, and
    // second stays empty.
    if (r.operation != 8) {
        r.area = std::atoi(args[next++].c_str());
        if (!ValidArea(r.area))
            return std::nullopt;
    }
    r.first = ImagePath(args[next++]);
    if (next < args.size())
        r.second = ImagePath(args[next]);
    return r;
}

bool IsSRecordWrite(int operation)
{
    return operation == 0 || operation == 1 || operation == 6;
}

// Step 2: the operation itself, with its prefix and, for the programmer,
// its own result line. Returns the library's code.
int32_t Operate(const Request &r, const Print &print)
{
    // Operations 1 and 5 are 0 and 4 with the check switched on; they share the same library
    // calls.
    const int32_t check = (r.operation == 1 || r.operation == 5) ? 1 : 0;
    switch (r.operation) {
    case 0:
    case 1:
        print("Writing Flash ROM: ");
        return SuWriteSformat2Flash(r.area, check, r.first.c_str(), kConnectMs, kTransferMs);
    case 4:
    case 5:
        print("Writing Flash ROM: ");
        return SuWriteBinary2Flash(r.area, check, r.first.c_str(), kConnectMs, kTransferMs);
    case 2:
        print("Killing-tasks: ");
        return SuKillTasks(kCommandMs);
    case 3:
        print("Resetting-CPU: ");
        return SuResetFPGA(kCommandMs);
    case 6:
    case 7: {
        // This branch prints its own result line, which is why Run leaves out "Okay" and "Failed"
        // for operations 6 and 7.
        print("Writig Flash ROM with Nios Programmer...\n");
        const int32_t rc = r.operation == 6
                               ? SuWriteSformat2FlashWithNiosProgrammer(r.area, 0, r.first.c_str())
                               : SuWriteBinary2FlashWithNiosProgrammer(r.area, 0, r.first.c_str());
        print(rc == 0 ? "Writig Flash ROM with Nios Programmer: Okay\n"
                      : "Writig Flash ROM with Nios Programmer: Failed\n");
        return rc;
    }
    case 8:
        print("Converting S-format data to Binary data: ");
        return SuConvertSformat2BinaryData(r.first.c_str(), r.second.c_str());
    default:
        // Operation 9 alone gets here, because Parse has refused the numbers outside 0 to 9.
        print("Converting Binary data to S-format data: ");
        return SuConvertBinary2SformatData(r.area, r.first.c_str(), r.second.c_str());
    }
}

int32_t Run(const Request &r, const Print &print)
{
    // Operations 6 and 7 are left out: the programmer writes area 0 without the tasks being
    // stopped first.
    const bool firmware =
        r.area == 0 && (r.operation == 0 || r.operation == 1 || r.operation == 4 || r.operation == 5);
    const bool programmer = r.operation == 6 || r.operation == 7;
    int attempts = 0;
    int limit = kFirstLimit;
    bool tasksStopped = false;
    bool writtenByJtag = false;

    for (;;) {
        // Step 1: the firmware area is written only with the tasks stopped.
        if (firmware && !tasksStopped) {
            print("Killing-tasks before writing firmware: ");
            const int32_t rc = SuKillTasks(kCommandMs);
            if (rc == 0) {
                print("Okay\n");
                // The cable has already written the image, so an answer from the controller
                // completes the job and Operate is not run.
                if (writtenByJtag)
                    return 0;
                tasksStopped = true;
                // The write gets its own ten attempts, whatever stopping the tasks used up.
                attempts = 0;
                limit = kFirstLimit;
            } else if (rc == SU_ERR_CONNECTION) {
                ++attempts;
                // The first nine lost connections are retried and the tenth goes on to the cable.
                // attempts is not reset there, so with the limit at 30 the controller gets twenty
                // more tries, 11 to 30, before the run fails.
                if (attempts < limit) {
                    print(Retry(attempts));
                    continue;
                }
                if (writtenByJtag) {
                    print("Failed\n");
                    return rc;
                }
                // Step 4: the controller did not answer; the JTAG cable
                // writes the firmware and starts it.
                print(Retry(attempts));
                print("Updating firmware with Nios Programmer...\n");
                const int32_t jtag = IsSRecordWrite(r.operation)
                                         ? SuWriteSformat2FlashWithNiosProgrammer(r.area, 1, r.first.c_str())
                                         : SuWriteBinary2FlashWithNiosProgrammer(r.area, 1, r.first.c_str());
                if (jtag != 0) {
                    print("Updating firmware with Nios Programmer: Failed\n");
                    return jtag;
                }
                print("Updating firmware with Nios Programmer: Okay\n");
                writtenByJtag = true;
                limit = kAfterJtagLimit;
                // Goes back to stopping the tasks, this time to learn whether the controller
                // answers with the new firmware.
                continue;
            } else {
                print("Failed\n");
                return rc;
            }
        }

        // Steps 2 and 3.
        const int32_t rc = Operate(r, print);
        ++attempts;
        if (rc == 0) {
            if (!programmer)
                print("Okay\n");
            return 0;
        }
        // Only a lost connection is retried; another error ends the run at once. tasksStopped
        // stays set, so a retry repeats the write and not the stopping of the tasks.
        if (rc == SU_ERR_CONNECTION && attempts < limit) {
            print(Retry(attempts));
            continue;
        }
        if (!programmer)
            print("Failed\n");
        return rc;
    }
}

} // namespace

int32_t RunDownload(const std::vector<std::string> &args, const Print &print)
{
    // Comes before the arguments are parsed, so without the wanted address even a wrong command
    // line ends with kNetworkError and no usage text.
    if (std::optional<std::string> missing = NetworkCheck()) {
        print(*missing);
        return kNetworkError;
    }
    std::optional<Request> request = Parse(args);
    if (!request) {
        // args[0] is the program's name as it was started; the fixed name serves a caller that
        // passes no arguments at all.
        const std::string name = args.empty() ? std::string("Download") : args[0];
        print(Usage(name));
        return kUsageError;
    }
    return Run(*request, print);
}

} // namespace download
