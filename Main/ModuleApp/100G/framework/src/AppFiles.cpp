// File save, open and backup of a channel through the manager's file channel.
#include "framework/AppBase.h"

#include "ManagerCalls.h"
#include "framework/CsvFile.h"
#include "framework/ParamErrors.h"
#include "framework/Stream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace framework
{

namespace
{

std::string FileNamePart(const std::string &path)
{
    // Takes either separator, since paths here mix both: ProgramFolder ends in '/', and DoBackup
    // adds a part with a backslash. A path without one is returned whole.
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameText(const std::string &a, const std::string &b)
{
    // The sizes are compared first, so std::equal cannot run past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative char values other than EOF, hence the cast.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A zero-padded field up to its first zero byte.
std::string FieldText(const char *field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

} // namespace

// Runs a save or load on the channel with exactly this handle; when there is none it returns false
// and shows nothing. Stream and parameter errors are shown and become false, stream errors with
// the file name in front. Other exceptions pass through to the caller.
template <typename Run> bool TAppBase::RunFileCall(HQVCHANNEL channel, const std::string &path, Run &&run)
{
    TChannel *form = FindChannel(channel);
    if (form == nullptr)
        return false;
    try {
        return run(*form);
    } catch (const EStreamError &e) {
        ShowErrorMessage(form, FileNamePart(path) + ": " + e.Message());
    } catch (const EParameterError &e) {
        ShowErrorMessage(form, e.Message());
    }
    return false;
}

bool TAppBase::DoSave(HQVCHANNEL channel, void *file, const std::string &path, uint32_t fileType)
{
    return RunFileCall(channel, path, [&](TChannel &form) {
        APP_SAVE_FILE_HEADER header;
        // Must come before the type texts are set, because it clears the whole header.
        PrepareSaveFileHeader(header);
        if (fileType == kFileTypeReport) {
            std::strcpy(header.FileType, "Report");
            std::strcpy(header.FileFormat, "csv");
            // A report may come without an open file: the channel then gets the path instead,
            // before a stream is put on a null handle.
            if (file == nullptr)
                return form.SaveReportScript(path, header);
        } else {
            std::strcpy(header.FileType, "ALL_CND");
            std::strcpy(header.FileFormat, "BIN");
        }
        TAmIfStream stream(file);
        if (fileType == kFileTypeReport)
            return form.SaveResultCsv(stream, header);
        return form.SaveSettings(stream, header, fileType);
    });
}

bool TAppBase::DoLoad(HQVCHANNEL channel, void *file, const std::string &path, uint32_t fileType)
{
    return RunFileCall(channel, path, [&](TChannel &form) {
        if (fileType == kFileTypeReport)
            return false; // reports are not read back
        TAmIfStream stream(file);
        APP_SAVE_FILE_HEADER header{};
        return form.LoadSettings(stream, header, fileType);
    });
}

bool TAppBase::DoBackup(HQVCHANNEL channel)
{
    const std::string path = ProgramFolder() + "SysFile\\Backup." + DefaultFileExtension;
    void *file = nullptr;
    if (AmIfBeginSaveFile == nullptr || AmIfBeginSaveFile(path.c_str(), &file) != 0)
        return false;
    // DoSave turns stream and parameter errors into false, so the file is still ended after them.
    const bool saved = DoSave(channel, file, path, kFileTypeSettings);
    AmIfEndFile(file);
    return saved;
}

void TAppBase::WriteSaveFileHeader(TCsvWriter &csv, const APP_SAVE_FILE_HEADER &header) const
{
    // Makes two lines: the file id alone, then company, model, type, format and version. A
    // report's second line ends in Report, csv, 3.02.
    csv.WriteField(FieldText(header.FileID, sizeof header.FileID));
    csv.NextLine();
    csv.WriteField(FieldText(header.CompanyName, sizeof header.CompanyName));
    csv.WriteField(FieldText(header.ModelName, sizeof header.ModelName));
    csv.WriteField(FieldText(header.FileType, sizeof header.FileType));
    csv.WriteField(FieldText(header.FileFormat, sizeof header.FileFormat));
    csv.WriteField(FieldText(header.Version, sizeof header.Version));
    csv.NextLine();
}

std::string TAppBase::InstallerVersion() const
{
    try {
        TCsvReader csv(ProgramFolder() + "Ver.txt");
        while (!csv.IsEof()) {
            std::vector<std::string> row;
            while (csv.HasField())
                row.push_back(csv.GetField());
            // The first matching row decides. A row of model, ALLVERSION, x, 1.5 gives 1.5, while
            // a matching row of two or three fields gives an empty text and ends the search.
            if (row.size() >= 2 && SameText(row[0], ModelName) && SameText(row[1], "ALLVERSION"))
                return row.size() >= 4 ? row[3] : std::string();
            csv.NextLine();
        }
    } catch (const EStreamError &) {
        // A missing or unreadable file has no version.
    }
    return {};
}

} // namespace framework
