#include "environment.h"

#include "port/env.h"
#include "port/tcp_client.h"

#include <Yarrowd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace yarrowd {

namespace {

Environment defaults()
{
    Environment e;
    e.localAddresses = [] { return port::localIpv4Addresses(); };
    e.programDir = port::environment("ORVELIN_PROGRAM_DIR").value_or(".");
    e.driveRoot = port::environment("ORVELIN_DRIVE_ROOT").value_or(e.programDir + "/C");
    e.runProgram = [](const std::string &, const std::vector<std::string> &) { return int{SU_ERR_PROGRAM}; };
    return e;
}

Environment &instance()
{
    static Environment e = defaults();
    return e;
}

} // namespace

Environment &environment() { return instance(); }

void resetEnvironment() { instance() = defaults(); }

std::string controllerAddress(const std::vector<std::string> &localAddresses)
{
    for (const auto &a : localAddresses)
        if (a.rfind("169.254.1.", 0) == 0)
            return "169.254.1.2";
    return "127.0.0.1";
}

std::string drivePath(const std::string &relative)
{
    return (std::filesystem::path(environment().driveRoot) / relative).string();
}

std::string programPath(const std::string &relative)
{
    return (std::filesystem::path(environment().programDir) / relative).string();
}

std::string uniqueTempPath(const std::string &prefix, const std::string &suffix)
{
    static std::atomic<unsigned> counter{0};
    std::filesystem::path dir = std::filesystem::path(environment().programDir) / "Tmp";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = prefix + std::to_string(static_cast<long long>(std::time(nullptr))) + "_" +
                           std::to_string(counter.fetch_add(1)) + suffix;
        std::filesystem::path p = dir / name;
        // "x": created only when it does not exist yet, so the name is ours.
        if (std::FILE *f = std::fopen(p.string().c_str(), "wx")) {
            std::fclose(f);
            return p.string();
        }
    }
    return {};
}

} // namespace yarrowd
