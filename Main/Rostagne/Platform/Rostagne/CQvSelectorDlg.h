// The "Add-on List": the add-on scripts under the program folder's
// Script folder (one folder each, with Main.lua and a property file that
// names it). Confirming one hands its folder to the add-on application
// (function 30064) and stores it as [ExtendedApp] CurrentAppDir, so that
// the next start selects it again.
#pragma once

#include "CQvDialog.h"
#include "QvTypes.h"

#include <string>
#include <vector>

class CQvPanelButton;
class QTreeWidget;

// One listed add-on folder.
struct AddOnEntry {
    std::string path;    // program folder + Script/ + folder name, no trailing separator
    std::string title;   // [Title] Name (1 to 253 characters)
    std::string version; // [Title] Version (at most 253 characters)
};

class CQvSelectorDlg : public CQvDialog
{
  public:
    enum : uint32_t {
        IDD = 302,
        IDC_ADDON_LIST = 1070,
    };
    // The longest path an entry keeps (a 260-character buffer).
    static constexpr std::size_t kMaxPathLength = 259;
    static constexpr std::size_t kMaxTextLength = 253;
    static constexpr int kRowHeight = 24;

    CQvSelectorDlg(QWidget *parent, HQVCHANNEL channel);
    ~CQvSelectorDlg() override;

    // The add-on folders of a script folder (native path, no trailing
    // separator), sorted by name without regard to case.
    static std::vector<AddOnEntry> ReadScriptFolders(const std::string &scriptFolder);
    // The script folder in the program folder.
    static std::string ScriptFolder();

    const std::vector<AddOnEntry> &Entries() const { return m_entries; }
    QTreeWidget *List() const { return m_list; }
    CQvPanelButton *OkButton() const { return m_ok; }
    CQvPanelButton *CancelButton() const { return m_cancel; }

    void OnOK();
    void OnCancel();

  protected:
    void OnInitDialog() override;
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

  private:
    // Appends the folder `name` of the script folder when it qualifies.
    static void AddScriptFolder(const std::string &scriptFolder, const std::string &name,
                                std::vector<AddOnEntry> &entries);

    HQVCHANNEL m_hChannel;
    std::vector<AddOnEntry> m_entries;
    QTreeWidget *m_list = nullptr;
    CQvPanelButton *m_ok = nullptr;
    CQvPanelButton *m_cancel = nullptr;
};
