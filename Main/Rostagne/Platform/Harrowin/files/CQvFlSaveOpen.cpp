// The commands Save (20003) and Open (20002): target, data type and file
// name chosen in the manager's dialogs, the files written and read by the
// module applications; and the single-module saves that the remote commands
// share.
#include "CQvApAppModuleMng.h"
#include "CQvFlFileMng.h"
#include "QvFlDialogs.h"
#include "QvFlFileSteps.h"

#include "port/msgbox.h"
#include "port/paths.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{

// Relative to the documents folder. The closing backslash matters: the entered name is appended to
// the folder with no separator added.
const char *const kSettingFolder = "Velmora\\Orvelin\\UserData\\Setting\\";
const char *const kResultFolder = "Velmora\\Orvelin\\UserData\\Result\\";
const char *const kTooLong = "File name is too long.";
const char *const kOpenError = "Error in opening file.";
const char *const kReadOnly = "The file is read-only.";
const char *const kSaveFailed = "アプリケーション用ファイルの保存に失敗しました [U%02dS%02dC%02d]";
// Marks All where a channel handle stands (as the all-settings file does).
const HQVCHANNEL kAllModules = reinterpret_cast<HQVCHANNEL>(static_cast<uintptr_t>(0xFFFFFFFFu));

// The length test comes first because the subtraction would wrap around for a text shorter than
// the tail.
bool EndsWithNoCase(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           port::namesEqualNoCase(std::string_view(text).substr(text.size() - tail.size()), tail);
}

// `path` with "." and the extension unless it already ends in them.
std::string WithExtension(const std::string &path, const char *extension)
{
    // With a null or empty extension the path stays as it is, so no lone "." is added.
    if (extension == nullptr || *extension == '\0')
        return path;
    // For "CND", "Setup" becomes "Setup.CND", while "Setup.cnd" stays as typed because the
    // comparison ignores case.
    const std::string tail = std::string(".") + extension;
    return EndsWithNoCase(path, tail) ? path : path + tail;
}

// A result name loses the extension the application adds itself.
std::string WithoutResultExtension(const std::string &name)
{
    // Each tail has four characters, which is what the cut below relies on. One ending at most is
    // removed: "Run.csv" gives "Run" and "Run.CSV.TXT" gives "Run.CSV".
    for (const char *tail : {".WAR", ".CSV", ".TXT"})
        if (EndsWithNoCase(name, tail))
            return name.substr(0, name.size() - 4);
    return name;
}

// The format may take up to three int values and nothing else. Text past 127 bytes is cut off, not
// written beyond the buffer.
std::string Formatted(const char *format, int a, int b, int c)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Takes the text by value, so the caller's string keeps its characters.
std::string Replace(std::string text, char from, char to)
{
    for (char &c : text)
        if (c == from)
            c = to;
    return text;
}

// One line of the target list: the text shown and the channel that choosing it stands for.
struct Target {
    HQVCHANNEL channel;
    std::string text;
};

} // namespace

// One run of Save or Open: the dialogs in their order, and the steps back.
class CQvFlSaveOpenFlow
{
  public:
    // Neither pointer is tested inside the flow, so both must be non-null; OnSave and OnOpen check
    // them before building it.
    CQvFlSaveOpenFlow(CQvFlFileMng &files, IQvFlFileHost *host, IQvFlDialogs *dialogs)
        : m_files(files), m_host(host), m_dialogs(dialogs)
    {
    }

    void Save();
    void Open();

  private:
    // End means that no channel is bound, Cancelled that the user left the target list. Save and
    // Open stop on both.
    enum class Pick { Chosen, Cancelled, End };
    // Which of the two kinds of file a channel, or all channels together, can save.
    struct TypeChoice {
        bool setting = false;
        bool result = false;
    };

    std::vector<HQVCHANNEL> Channels() const { return m_host->GetBoundChannels(); }
    // Null when the channel has no application, when the application lacks the entry point, or
    // when the entry point itself returns null. Callers must test the result.
    const QVWINDOWINFO *WindowInfo(HQVCHANNEL channel) const
    {
        const CQvApIfAPIIF *app = m_host->GetChannelApp(channel);
        return app != nullptr && app->ApIfGetWindowInfo != nullptr ? app->ApIfGetWindowInfo(channel)
                                                                   : nullptr;
    }
    // An application without this entry point is passed over silently, and the call's result is
    // not looked at.
    void UseFunction(HQVCHANNEL channel, uint32_t code) const
    {
        const CQvApIfAPIIF *app = m_host->GetChannelApp(channel);
        if (app != nullptr && app->ApIfUseFunction != nullptr)
            app->ApIfUseFunction(channel, code, nullptr, 1);
    }
    std::string EntryText(HQVCHANNEL channel) const;
    std::vector<Target> Targets() const;
    Pick ChooseTarget(const char *title);
    TypeChoice OfferedTypes(HQVCHANNEL channel) const;
    int32_t Select(const std::string &title, const std::vector<std::string> &items, int32_t columns);
    QVFILEDATATYPEINFO ResultCopy(const QVFILEDATATYPEINFO &type) const;
    void SaveAll(const std::string &name, IQvFlProgress *progress);
    void SaveResults(const std::string &name, IQvFlProgress *progress);
    void OpenModule(const std::string &path, const QVFILEDATATYPEINFO &type);
    // True when message boxes must be held back, because the panel is locked or a remote side is
    // in control. SaveModuleSetting and SaveResultFile apply the same test for themselves.
    bool Quiet() const { return m_host->IsPanelLock() || m_host->IsRemote(); }

    CQvFlFileMng &m_files;
    IQvFlFileHost *m_host;
    IQvFlDialogs *m_dialogs;
    // Set by ChooseTarget: a bound channel or kAllModules. It survives a step back to the type or
    // name dialog, which work on the same target.
    HQVCHANNEL m_target = nullptr;
    // Tells whether the target list was on screen in the last ChooseTarget. A cancel in a later
    // dialog returns to that list if so, and otherwise ends the command.
    bool m_targetShown = false;
    // Counts the entries of Targets(), which can be fewer than the bound channels. Below 2 there
    // is no target list; for an All save it sets the progress range.
    int32_t m_moduleCount = 0;
};

// Builds the window title, a line break and the module's slot number in at least two digits, so
// slot 3 gives "(Unit 03)". Without module information the number is 1, and without a title the
// first line is empty. Save turns the line break into a space for use in a window title.
std::string CQvFlSaveOpenFlow::EntryText(HQVCHANNEL channel) const
{
    const QVWINDOWINFO *window = WindowInfo(channel);
    const QVCHANNELINFO *info = m_host->GetChannelInfo(channel);
    const QVMODULEINFO *module =
        info != nullptr && info->lpSlotInfo != nullptr ? info->lpSlotInfo->lpModuleInfo : nullptr;
    const std::string title = window != nullptr && window->lpszTitle != nullptr ? window->lpszTitle : "";
    char text[64];
    std::snprintf(text, sizeof text, "\n(Unit %.02d)", module != nullptr ? module->lSlotNumber : 1);
    return title + text;
}

// One entry per bound channel with a window, channel information, a slot in
// unit 1 and module information.
std::vector<Target> CQvFlSaveOpenFlow::Targets() const
{
    std::vector<Target> targets;
    for (HQVCHANNEL channel : Channels()) {
        const QVCHANNELINFO *info = m_host->GetChannelInfo(channel);
        if (WindowInfo(channel) == nullptr || info == nullptr || info->lpSlotInfo == nullptr ||
            info->lpSlotInfo->lpUnitInfo == nullptr || info->lpSlotInfo->lpUnitInfo->dwUnitID != 1 ||
            info->lpSlotInfo->lpModuleInfo == nullptr)
            continue;
        targets.push_back(Target{channel, EntryText(channel)});
    }
    return targets;
}

// Shows a selection list and returns the zero-based index of the chosen item. Cancelling and an
// index outside the list both give -1, so callers can index with any result that is not negative.
int32_t CQvFlSaveOpenFlow::Select(const std::string &title, const std::vector<std::string> &items,
                                  int32_t columns)
{
    // These pointers lead into the strings of `items`, which must stay alive and unchanged until
    // the dialog returns.
    std::vector<const char *> texts;
    for (const std::string &item : items)
        texts.push_back(item.c_str());
    QVFLSELECTREQUEST request{};
    request.nInitialSelection = 0;
    request.lpszTitle = title.c_str();
    request.lpszItems = texts.data();
    request.nItemCount = static_cast<int32_t>(texts.size());
    request.nColumnCount = columns;
    request.nLayout1 = 15;
    request.nLayout2 = 768;
    int32_t chosen = -1;
    if (m_dialogs->ShowSelectWindow(request, &chosen) == 0 || chosen < 0 ||
        chosen >= static_cast<int32_t>(items.size()))
        return -1;
    return chosen;
}

// Sets m_target, m_targetShown and m_moduleCount afresh, since a step back calls it again and the
// bound channels may differ by then.
CQvFlSaveOpenFlow::Pick CQvFlSaveOpenFlow::ChooseTarget(const char *title)
{
    const std::vector<HQVCHANNEL> channels = Channels();
    const std::vector<Target> targets = Targets();
    m_moduleCount = static_cast<int32_t>(targets.size());
    m_targetShown = false;
    if (channels.empty())
        return Pick::End;
    // With fewer than two entries there is nothing to choose, so the first bound channel is taken
    // without a window. It comes from the bound channels and not from the entries, as there may be
    // no entry at all.
    if (m_moduleCount < 2) {
        m_target = channels.front();
        return Pick::Chosen;
    }
    // "All" takes index 0 and shifts the modules by one: index 3 stands for targets[2].
    std::vector<std::string> items{"All"};
    for (const Target &target : targets)
        items.push_back(target.text);
    m_targetShown = true;
    const int32_t chosen = Select(title, items, 4);
    if (chosen < 0)
        return Pick::Cancelled;
    m_target = chosen == 0 ? kAllModules : targets[static_cast<std::size_t>(chosen) - 1].channel;
    return Pick::Chosen;
}

CQvFlSaveOpenFlow::TypeChoice CQvFlSaveOpenFlow::OfferedTypes(HQVCHANNEL channel) const
{
    TypeChoice offered;
    offered.setting = m_files.FindDataType(channel, QVFL_TYPE_MODULE_SETTINGS) != nullptr;
    offered.result = m_files.FindDataType(channel, QVFL_TYPE_RESULT) != nullptr;
    return offered;
}

// Works on a copy because the application owns the original record. The flags are set so that text
// is the one file type selected in the record the application receives.
QVFILEDATATYPEINFO CQvFlSaveOpenFlow::ResultCopy(const QVFILEDATATYPEINFO &type) const
{
    QVFILEDATATYPEINFO copy = type;
    copy.bBinaryFileType = FALSE;
    copy.bTextFileType = TRUE;
    copy.bCSVFileType = FALSE;
    return copy;
}

// Runs as a small state machine of target, type and name. Each pass starts at `step` and falls
// through to the steps after it; a cancel sets `step` to the nearest earlier dialog that was
// really shown and starts a new pass. With no such dialog the command ends.
void CQvFlSaveOpenFlow::Save()
{
    enum class Step { Target, Type, Name } step = Step::Target;
    bool typeShown = false;
    uint32_t typeId = 0;
    std::string name;
    for (;;) {
        if (step == Step::Target) {
            if (m_host->IsRemote())
                return;
            const Pick pick = ChooseTarget("Save");
            if (pick != Pick::Chosen)
                return;
            step = Step::Type;
        }
        if (step == Step::Type) {
            const bool all = m_target == kAllModules;
            TypeChoice offered;
            if (all) {
                // For All, a kind is offered as soon as one channel supports it. The search stops
                // once both kinds are found, as further channels could add nothing.
                for (HQVCHANNEL channel : Channels()) {
                    const TypeChoice one = OfferedTypes(channel);
                    offered.setting = offered.setting || one.setting;
                    offered.result = offered.result || one.result;
                    if (offered.setting && offered.result)
                        break;
                }
            } else {
                offered = OfferedTypes(m_target);
                if (!offered.setting)
                    return; // nothing this channel can save here
            }
            // The type window appears when there is a real choice. The flag is kept for the name
            // step, where a cancel must not return to a window that was skipped.
            typeShown = offered.setting && offered.result;
            if (typeShown) {
                const std::string subject =
                    all ? std::string("ALL") : Replace(EntryText(m_target), '\n', ' ');
                const int32_t chosen = Select("Save " + subject, {"Setting", "Result"}, 1);
                if (chosen < 0) {
                    if (!m_targetShown)
                        return;
                    step = Step::Target;
                    continue;
                }
                typeId = chosen == 0 ? QVFL_TYPE_MODULE_SETTINGS : QVFL_TYPE_RESULT;
            } else if (offered.setting) {
                typeId = QVFL_TYPE_MODULE_SETTINGS;
            } else if (offered.result) {
                typeId = QVFL_TYPE_RESULT;
            } else {
                return;
            }
            // From here on the type id alone tells the all-settings file from a single module's
            // settings, so the branches below need not test `all` for it.
            if (all && typeId == QVFL_TYPE_MODULE_SETTINGS)
                typeId = QVFL_TYPE_ALL_SETTINGS;
            step = Step::Name;
        }
        // Step::Name
        const bool all = m_target == kAllModules;
        // Looked up again on each pass, since the target may have changed after a step back. It
        // supplies the default extension and later the record passed to the application.
        const QVFILEDATATYPEINFO *setting =
            all ? nullptr : m_files.FindDataType(m_target, QVFL_TYPE_MODULE_SETTINGS);
        std::string folder;
        if (typeId == QVFL_TYPE_RESULT) {
            folder = port::documentsPath(kResultFolder);
            // The name is built anew whenever this step is entered, so a name typed before a
            // cancel is not kept. A null channel stands for all modules.
            name = m_files.MakeDefaultFileName("", nullptr);
            // Drops the "_ALL." part, five characters with its dot, from a result name. A name
            // without that part stays whole.
            const std::string::size_type at = name.find("_ALL.");
            if (at != std::string::npos)
                name.erase(at, 5);
        } else {
            folder = port::documentsPath(kSettingFolder);
            name = typeId == QVFL_TYPE_ALL_SETTINGS
                       ? m_files.MakeDefaultFileName("CND", nullptr)
                       : m_files.MakeDefaultFileName(
                             setting != nullptr ? setting->lpszBinaryFileExtension : nullptr, m_target);
        }
        const std::string title = std::string("File Name \"") + (all ? "ALL" : "Module") + "\"";
        if (m_dialogs->RunFileNameInput(title, folder, name) != IDOK) {
            if (typeShown) {
                step = Step::Type;
                continue;
            }
            if (!m_targetShown)
                return;
            step = Step::Target;
            continue;
        }

        HWND main = m_host->GetMainWindow();
        m_host->RepaintWindow(main);
        CQvFlWaitCursor wait(m_host);
        // The dialogs may supply no progress window. SaveAll and SaveResults then receive a null
        // pointer and test it before use.
        std::unique_ptr<IQvFlProgress> progress = m_dialogs->CreateProgress(main);
        if (progress) {
            progress->SetRange(all ? m_moduleCount : 1);
            progress->SetPos(1);
        }
        if (typeId == QVFL_TYPE_ALL_SETTINGS) {
            SaveAll(folder + name, progress.get());
        } else if (typeId == QVFL_TYPE_MODULE_SETTINGS) {
            if (setting != nullptr) {
                // The application gets a copy with binary as the selected file type; the record it
                // published stays unchanged.
                QVFILEDATATYPEINFO copy = *setting;
                copy.bBinaryFileType = TRUE;
                copy.bTextFileType = FALSE;
                copy.bCSVFileType = FALSE;
                m_files.SaveModuleSetting(m_target, &copy, (folder + name).c_str(),
                                          setting->lpszBinaryFileExtension);
            }
        } else if (all) {
            // An ending typed by the user goes first: "Run.CSV" is passed on as "Run", and the
            // module suffix is then added to the bare name.
            SaveResults(folder + WithoutResultExtension(name), progress.get());
        } else if (const QVFILEDATATYPEINFO *result = m_files.FindDataType(m_target, QVFL_TYPE_RESULT)) {
            QVFILEDATATYPEINFO copy = ResultCopy(*result);
            // The main window takes no input while the application writes its result, and it must
            // be enabled again after the call whatever the outcome.
            m_host->EnableWindow(main, false);
            m_files.SaveResultFile(m_target, &copy, (folder + WithoutResultExtension(name)).c_str());
            m_host->EnableWindow(main, true);
        }
        return;
    }
}

// The all-settings file. Its questions and notices show whatever the panel
// lock says.
void CQvFlSaveOpenFlow::SaveAll(const std::string &name, IQvFlProgress *progress)
{
    HWND main = m_host->GetMainWindow();
    const std::string path = WithExtension(name, "CND");
    // The length is tested with the extension already added. A path equal to the limit is refused
    // too, which leaves room for the closing zero.
    if (path.size() >= port::kMaxPath) {
        if (progress != nullptr)
            progress->Hide();
        m_host->MessageBox(main, kTooLong, "", MB_OK | MB_ICONERROR);
        return;
    }
    if (CQvFlFiler::IsFile(path)) {
        const std::string question = "File " + path + " already exists.\nDo you want to overwrite it?";
        if (m_host->MessageBox(nullptr, question, "Save", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // Asked after the overwrite question, because agreeing to overwrite does not lift the
        // read-only attribute.
        if ((CQvFlFiler::GetFileAttributes(path) & CQvFlFiler::ATTRIBUTE_READONLY) != 0) {
            if (progress != nullptr)
                progress->Hide();
            m_host->MessageBox(nullptr, kReadOnly, "Save", MB_OK | MB_ICONWARNING);
            return;
        }
    }
    m_files.SaveAllFile(path.c_str());
}

// Results of every module: one file per module, the name followed by the
// module's "_U<slot>01<channel>", so that no module overwrites another.
void CQvFlSaveOpenFlow::SaveResults(const std::string &name, IQvFlProgress *progress)
{
    HWND main = m_host->GetMainWindow();
    const std::vector<HQVCHANNEL> channels = Channels();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (progress != nullptr)
            progress->SetPos(static_cast<int32_t>(i));
        // Channels that offer no result type are skipped, so All can be used when just some
        // modules have results.
        const QVFILEDATATYPEINFO *result = m_files.FindDataType(channels[i], QVFL_TYPE_RESULT);
        if (result == nullptr)
            continue;
        QVFILEDATATYPEINFO copy = ResultCopy(*result);
        m_host->EnableWindow(main, false);
        m_files.SaveResultFile(channels[i], &copy, (name + m_files.ModuleFileSuffix(channels[i])).c_str());
        m_host->EnableWindow(main, true);
    }
}

void CQvFlSaveOpenFlow::Open()
{
    // Goes round again in one case: the file selection was cancelled and the target list had been
    // shown. Each other path returns.
    for (;;) {
        if (m_host->IsRemote())
            return;
        if (ChooseTarget("Open") != Pick::Chosen)
            return;
        const bool all = m_target == kAllModules;
        // The type decides which extension the file selection lists. For a single module it is the
        // settings type; results are not opened here.
        const QVFILEDATATYPEINFO *type = all ? &CQvFlFileMng::AllSettingsTypeInfo()
                                             : m_files.FindDataType(m_target, QVFL_TYPE_MODULE_SETTINGS);
        if (type == nullptr)
            return;
        const std::string folder = port::documentsPath(kSettingFolder);
        const char *extension = type->lpszBinaryFileExtension != nullptr ? type->lpszBinaryFileExtension : "";
        std::string name;
        if (m_dialogs->RunFileNameSelect(all ? "All Setups" : "Module", folder, extension, name) != IDOK) {
            if (m_targetShown)
                continue;
            return;
        }
        const std::string path = folder + name;
        if (all) {
            // The list is taken once, so the same channels get code 30032 before the load and
            // 30033 after it. The second code is sent whatever OpenAllFile returns.
            const std::vector<HQVCHANNEL> channels = Channels();
            for (HQVCHANNEL channel : channels)
                UseFunction(channel, 30032);
            m_files.OpenAllFile(path.c_str());
            for (HQVCHANNEL channel : channels)
                UseFunction(channel, 30033);
        } else {
            OpenModule(path, *type);
        }
        return;
    }
}

// Opens the file through the file channel and lends the handle to the application, which reads the
// settings itself. The type argument is not used; the application gets a fresh record.
void CQvFlSaveOpenFlow::OpenModule(const std::string &path, const QVFILEDATATYPEINFO &)
{
    void *file = nullptr;
    if (m_files.BeginOpenFile(path.c_str(), &file) != QVFL_OK || file == nullptr) {
        if (!Quiet())
            m_host->MessageBox(nullptr, kOpenError, "Error", MB_OK | MB_ICONERROR);
        return;
    }
    // All fields are zero except the open flag, so no file type is selected in this record.
    QVFILEDATATYPEINFO record{};
    record.bOpenEnable = TRUE;
    const CQvApIfAPIIF *app = m_host->GetChannelApp(m_target);
    if (app != nullptr && app->ApIfFileOpen != nullptr)
        app->ApIfFileOpen(m_target, file, path.c_str(), &record); // the application reports its own errors
    // The handle belongs to this method, so it is closed even when the application has no open
    // entry point or reports an error.
    m_files.EndFile(file);
}

void CQvFlFileMng::OnSave()
{
    if (m_host == nullptr || m_dialogs == nullptr)
        return;
    // The flow object lives for one command, so no target or count carries over to the next one.
    CQvFlSaveOpenFlow(*this, m_host, m_dialogs).Save();
}

void CQvFlFileMng::OnOpen()
{
    if (m_host == nullptr || m_dialogs == nullptr)
        return;
    CQvFlSaveOpenFlow(*this, m_host, m_dialogs).Open();
}

// Slot 3 with channel 2 gives "_U030102". An unknown channel counts as id 1, so with an unknown
// slot as well the result is "_U010101".
std::string CQvFlFileMng::ModuleFileSuffix(HQVCHANNEL channel) const
{
    const QVCHANNELINFO *info = m_host != nullptr ? m_host->GetChannelInfo(channel) : nullptr;
    const int id = info != nullptr ? static_cast<int>(info->dwChannelID) : 1;
    return Formatted("_U%02d%02d%02d", SlotNumberOf(channel), 1, id);
}

// Returns TRUE only if the application's save call returned 0. `type` is handed to the application
// unchanged, and `extension` may be null to leave the path as given.
BOOL CQvFlFileMng::SaveModuleSetting(HQVCHANNEL channel, QVFILEDATATYPEINFO *type, const char *path,
                                     const char *extension)
{
    if (m_host == nullptr || path == nullptr)
        return FALSE;
    // Read once, so one save behaves the same from start to end even if the lock changes
    // meanwhile.
    const bool quiet = m_host->IsPanelLock() || m_host->IsRemote();
    const std::string file = WithExtension(path, extension);
    if (file.size() >= port::kMaxPath) {
        if (!quiet)
            m_host->MessageBox(m_host->GetMainWindow(), kTooLong, "", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // In quiet mode nobody can answer, so an existing file is neither asked about nor tested for
    // read-only and goes straight to BeginSaveFile.
    if (!quiet && CQvFlFiler::IsFile(file)) {
        const std::string question = "File " + file + " already exists.\nDo you want to overwrite it?";
        if (m_host->MessageBox(nullptr, question, "Save", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
        if ((CQvFlFiler::GetFileAttributes(file) & CQvFlFiler::ATTRIBUTE_READONLY) != 0) {
            m_host->MessageBox(nullptr, kReadOnly, "Save", MB_OK | MB_ICONWARNING);
            return FALSE;
        }
    }
    void *handle = nullptr;
    if (BeginSaveFile(file.c_str(), &handle) != QVFL_OK || handle == nullptr) {
        if (!quiet)
            m_host->MessageBox(nullptr, kOpenError, "Error", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    const CQvApIfAPIIF *app = m_host->GetChannelApp(channel);
    // A missing application or entry point becomes an error code here, so it takes the same
    // clean-up path as a failed save.
    const int32_t result = app != nullptr && app->ApIfFileSave != nullptr
                               ? app->ApIfFileSave(channel, handle, file.c_str(), type)
                               : QVFL_NO_ENTRY_POINT;
    // Closed before the result is examined, because Windows can refuse to delete a file that is
    // still open.
    EndFile(handle);
    if (result == 0)
        return TRUE;
    // A failed save may leave a partial file, which could later be picked as valid settings. The
    // file that was there before is not restored.
    QvFlRemoveFile(file);
    const QVCHANNELINFO *info = m_host->GetChannelInfo(channel);
    const QVSLOTINFO *slot = info != nullptr ? info->lpSlotInfo : nullptr;
    // Parts that cannot be found are logged as 0. Unit 1, slot 3 and channel 2 read "[U01S03C02]".
    const int unitId =
        slot != nullptr && slot->lpUnitInfo != nullptr ? static_cast<int>(slot->lpUnitInfo->dwUnitID) : 0;
    m_host->DebugLog(Formatted(kSaveFailed, unitId, slot != nullptr ? static_cast<int>(slot->dwSlotID) : 0,
                               info != nullptr ? static_cast<int>(info->dwChannelID) : 0));
    return FALSE;
}

// The path goes to the application as given: no extension is added, and neither its length nor an
// existing file is checked here. The single-module and the All save both come through this method.
BOOL CQvFlFileMng::SaveResultFile(HQVCHANNEL channel, QVFILEDATATYPEINFO *type, const char *path)
{
    if (m_host == nullptr || path == nullptr)
        return FALSE;
    const CQvApIfAPIIF *app = m_host->GetChannelApp(channel);
    // No file handle: the application writes the result file itself.
    const int32_t result = app != nullptr && app->ApIfFileSave != nullptr
                               ? app->ApIfFileSave(channel, nullptr, path, type)
                               : QVFL_NO_ENTRY_POINT;
    if (result == 0)
        return TRUE;
    // The failure box is left out under a panel lock or remote control; the caller then has just
    // the FALSE result to go by.
    if (!m_host->IsPanelLock() && !m_host->IsRemote())
        m_host->MessageBox(nullptr, "File cannot be saved.", "Error", MB_OK | MB_ICONERROR);
    return FALSE;
}

void QvFlRemoveFile(const std::string &path)
{
    // With an error code argument the removal reports failure there and not by an exception. The
    // code is not read, so a file that is missing or cannot be deleted passes silently.
    std::error_code error;
    std::filesystem::remove(port::nativePath(path), error);
}
