// The channel's settings to the module, to and from settings files, and out
// as reports.
#include "framework/AppBase.h"
#include "framework/FormApp.h"

namespace framework
{

void TForm_App::InitSettings() {}

bool TForm_App::SaveSettings(TStream &, APP_SAVE_FILE_HEADER &, uint32_t)
{
    return false;
}

bool TForm_App::LoadSettings(TStream &, APP_SAVE_FILE_HEADER &, uint32_t)
{
    return false;
}

bool TForm_App::SaveResultCsv(TStream &, const APP_SAVE_FILE_HEADER &)
{
    return false;
}

bool TForm_App::SaveReportScript(const std::string &, const APP_SAVE_FILE_HEADER &)
{
    return false;
}

void TForm_App::WriteReportHeader(TCsvWriter &, const APP_SAVE_FILE_HEADER &) {}

} // namespace framework
