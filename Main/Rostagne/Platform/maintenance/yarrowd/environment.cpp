/*
 * Keeps the library's one Environment, filled from the port layer on first use, and turns
 * relative, caller and program paths into native ones from it. The path helpers ask environment()
 * on each call, so a value replaced by a test takes effect at once. The search folder is kept
 * apart from it and is added to PATH when a program is run.
 */
#include "environment.h"

#include "port/env.h"
#include "port/local_plan.h"
#include "port/net_interfaces.h"
#include "port/paths.h"
#include "port/process.h"
#include "port/tcp_client.h"

#include <Yarrowd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace yarrowd
{

namespace
{

std::string g_searchFolder; // added to the children's PATH once set up

int runWithPort(const std::string &program, const std::vector<std::string> &args)
{
    port::ProcessStart what;
    what.program = program;
    what.arguments = args;
    if (!g_searchFolder.empty()) {
        std::string path = port::environment("PATH").value_or("");
        // Appended, so the folders already on PATH win: "/usr/bin" becomes "/usr/bin:<folder>". An
        // empty PATH is replaced outright, since an empty element would mean the current folder.
        what.environment.emplace_back("PATH", path.empty() ? g_searchFolder : path + ":" + g_searchFolder);
    }
    std::unique_ptr<port::Process> p = port::Process::start(what);
    if (!p)
        return SU_ERR_PROGRAM;
    if (p->wait(port::kWaitForever) != port::ProcessWait::Ended)
        return SU_ERR_PROGRAM;
    return p->exitCode().value_or(SU_ERR_PROGRAM);
}

Environment defaults()
{
    Environment e;
    e.localAddresses = [] { return port::localIpv4Addresses(); };
    e.programDir = port::programDir();
    e.localPlanShift = port::localPlanShift(e.programDir);
    e.driveRoot = port::driveRoot('C');
    e.runProgram = runWithPort;
    return e;
}

Environment &instance()
{
    static Environment e = defaults();
    return e;
}

} // namespace

Environment &environment()
{
    return instance();
}

void resetEnvironment()
{
    // Assigned in place, so references from environment() stay valid. The search folder is cleared
    // too, because it was derived from the old drive root and is otherwise set just once.
    instance() = defaults();
    g_searchFolder.clear();
}

std::string controllerAddress(const std::vector<std::string> &localAddresses)
{
    return port::onUnitsNetwork(localAddresses) ? "169.254.1.2" : "127.0.0.1";
}

std::string drivePath(const std::string &relative)
{
    // relative must not begin with a slash: joining an absolute path would discard the root.
    return port::resolveCase((std::filesystem::path(environment().driveRoot) / relative).string());
}

std::string callerPath(const char *path)
{
    std::error_code ec;
    std::string here = std::filesystem::current_path(ec).string();
    return port::nativePath(path, here);
}

void setSearchFolder(const std::string &folder)
{
    g_searchFolder = folder;
}

const std::string &searchFolder()
{
    return g_searchFolder;
}

std::string programPath(const std::string &relative)
{
    return (std::filesystem::path(environment().programDir) / relative).string();
}

// Leaves an empty file behind, which the caller has to remove. The counter separates names made
// within the same second; an empty string means that no file could be created, for example because
// Tmp is missing.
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
