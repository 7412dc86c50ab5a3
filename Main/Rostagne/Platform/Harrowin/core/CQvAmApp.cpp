/*
 * Prepares the application's folders and log at startup and closes the log at exit. InitInstance
 * walks a fixed table, turns each entry into a full path with FolderPath and creates it, then sets
 * up the shared CQvLog from the system settings. The folders come first because the log writes
 * into one of them. ExitInstance logs its closing line before it closes that log, and QvTheApp
 * supplies the single application object.
 */
#include "CQvAmApp.h"

#include "CQvLog.h"
#include "HarrowinStrings.h"
#include "QvSysSettings.h"

#include "port/message.h"
#include "port/paths.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace
{

using B = QvAppFolder::Base;

// Parents must stand before their children, because InitInstance creates one level per entry:
// "Velmora\\Orvelin\\" would fail if "Velmora\\" did not exist yet.
constexpr QvAppFolder kFolders[] = {
    {B::Program, "ModuleAppDll\\"},
    {B::Program, "ExtendDll\\"},
    {B::Program, "SysFile\\"},
    {B::Program, "Log\\"},
    {B::Program, "Tmp\\"},
    {B::UserData, "Velmora\\"},
    {B::UserData, "Velmora\\Orvelin\\"},
    {B::UserData, "Velmora\\Orvelin\\UserData\\"},
    {B::UserData, "Velmora\\Orvelin\\UserData\\Screen Copy\\"},
    {B::UserData, "Velmora\\Orvelin\\UserData\\Setting\\"},
    {B::UserData, "Velmora\\Orvelin\\UserData\\Result\\"},
    {B::UserData, "Velmora\\Orvelin\\UserData\\Log\\"},
    {B::UserData, "Velmora\\Orvelin\\UserData\\Operation Log\\"},
    {B::UserData, "Velmora\\Orvelin\\UserData\\Capture Data\\"},
    {B::UserData, "Velmora\\Orvelin\\UserData\\Stream\\"},
};

} // namespace

std::span<const QvAppFolder> CQvAmApp::Folders()
{
    return kFolders;
}

// Returns an empty string if the base folder is unknown or the path would reach kMaxPath
// characters; callers take that as "skip this folder".
std::string CQvAmApp::FolderPath(const QvAppFolder &folder)
{
    const std::string root = folder.base == B::Program ? port::programDir() : port::documentsDir();
    if (root.empty())
        return {};
    const std::string path =
        folder.base == B::Program ? port::programPath(folder.relative) : port::documentsPath(folder.relative);
    if (path.size() >= port::kMaxPath)
        return {};
    return path;
}

int CQvAmApp::InitInstance()
{
    HarrowinRegisterStrings();
    // The stand-in of the user's documents folder may not exist yet.
    const std::string documents = port::documentsDir();
    if (!documents.empty() && documents.size() < port::kMaxPath) {
        std::error_code ignored;
        // Creates missing parents as well, unlike the single level calls in the loop below, which
        // rely on this folder being there.
        std::filesystem::create_directories(documents, ignored);
    }
    for (const QvAppFolder &folder : kFolders) {
        const std::string path = FolderPath(folder);
        if (path.empty())
            continue;
        std::error_code ignored; // an existing folder is no error worth telling
        std::filesystem::create_directory(path, ignored);
    }

    const int maxLog = QvSysSettingInt(QvSysKey::LogMaxLog);
    const bool operation = QvSysSettingInt(QvSysKey::LogEnableOperationLog) != 0;
    const bool exception = QvSysSettingInt(QvSysKey::LogEnableExceptionLog) != 0;
    const bool debug = QvSysSettingInt(QvSysKey::LogEnableDebugLog) != 0;
    CQvLog *log = CQvLog::GetInstance();
    log->SetLogLimit(static_cast<unsigned long>(maxLog));
    const int maxLogFiles = QvSysSettingInt(QvSysKey::LogMaxLogFiles);
    // Zero or a negative setting falls back to 10 files; cast directly, -1 would become a huge
    // unsigned limit.
    log->SetLogFiles(maxLogFiles > 0 ? static_cast<unsigned long>(maxLogFiles) : 10ul);
    unsigned long type = 0;
    if (operation)
        type |= CQvLog::OUTPUT_OPERATION;
    if (exception)
        type |= CQvLog::OUTPUT_EXCEPTION;
    if (debug)
        type |= CQvLog::OUTPUT_DEBUG;
    log->SetOutputType(type);
    log->SetOutputDir(port::programPath("Log\\").c_str());
    // Limits, types and directory are set before this, and with all three kinds of logging off the
    // log is not opened.
    if (operation || exception || debug)
        log->Open();
    HarrowinOperationLog(IDS_LOG_INIT_FINISH, __FILE__, __LINE__);
    return 1;
}

int CQvAmApp::ExitInstance(bool serveQueue)
{
    HarrowinOperationLog(IDS_LOG_CLOSE, __FILE__, __LINE__);
    CQvLog::GetInstance()->Close();
    if (serveQueue)
        port::PumpPending();
    return 0;
}

CQvAmApp &QvTheApp()
{
    static CQvAmApp app;
    return app;
}
