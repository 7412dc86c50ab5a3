/*
 * Makes the program folders, then sets the limits, kinds and folder of the shared process log
 * before opening it, and closes it again at exit. Both functions work on the one CQvLog instance.
 */
#include "CmManagerLog.h"

#include "CQvLog.h"

#include "port/profile.h"

#include <filesystem>
#include <system_error>

namespace
{

constexpr const char *kManagerLogSource = "Main\\Rostagne\\Platform\\Communication\\CQvCmCommunicationMng";

} // namespace

void CmSetUpLog(const std::string &settingsFile,
                const std::function<std::string(const std::string &)> &programPath)
{
    for (const char *folder : {"ModuleAppDll", "ExtendDll", "SysFile", "Log", "Tmp"}) {
        std::error_code ec; // a folder that cannot be made is passed over
        std::filesystem::create_directories(programPath(folder), ec);
    }
    CQvLog *log = CQvLog::GetInstance();
    // Each enabled kind adds its bit. With all three switches missing or 0 the log is configured
    // but not opened.
    unsigned long bits = 0;
    if (port::profileInt(settingsFile, "Log", "EnableOperationLog", 0) != 0)
        bits |= CQvLog::OUTPUT_OPERATION;
    if (port::profileInt(settingsFile, "Log", "EnableExceptionLog", 0) != 0)
        bits |= CQvLog::OUTPUT_EXCEPTION;
    if (port::profileInt(settingsFile, "Log", "EnableDebugLog", 0) != 0)
        bits |= CQvLog::OUTPUT_DEBUG;
    log->SetLogLimit(static_cast<unsigned long>(port::profileInt(settingsFile, "Log", "MaxLog", 1000)));
    const int maxLogFiles = port::profileInt(settingsFile, "Log", "MaxLogFiles", 10);
    // Zero and negative counts fall back to 10; without the test, -1 would turn into a huge
    // unsigned number.
    log->SetLogFiles(maxLogFiles > 0 ? static_cast<unsigned long>(maxLogFiles) : 10ul);
    log->SetOutputType(bits);
    const std::string logDir = programPath("Log") + "/";
    log->SetOutputDir(logDir.c_str());
    if (bits != 0)
        log->Open();
    log->OperationLog("Log initialized finish.(Communication)", kManagerLogSource, __LINE__);
}

void CmCloseLog()
{
    CQvLog *log = CQvLog::GetInstance();
    // Written before Close so that the line still reaches the open log.
    log->OperationLog("Log closed.(Communication)", kManagerLogSource, __LINE__);
    log->Close();
}
