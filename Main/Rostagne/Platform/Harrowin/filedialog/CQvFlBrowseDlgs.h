// The browser dialogs that the manager offers plug-ins (AmIfFileOpenDialog,
// AmIfFileOpenDialogEx, AmIfFileSaveDialog): drives, folder tree, file list
// and name, and the module, data-type and file-type selectors built from the
// caller's records. All share one remembered location (drive, folder, name).
#pragma once

#include "AmIf.h"
#include "CQvButtons.h"
#include "CQvDialog.h"
#include "CQvEditControls.h"
#include "CQvFlFileMng.h"
#include "CQvFlNameDialogs.h"

#include <QGroupBox>
#include <QLabel>

#include <string>
#include <vector>

// `name` with "." and `extension` appended unless it already ends with
// them (ignoring case); unchanged for an empty extension.
std::string AddFileExtension(const std::string &name, const std::string &extension);

// The excluded module model code: [FileDialog] ExcludedModule of
// SysFile\Orvelin.ini, empty by default (nothing excluded).
std::string QvFlExcludedModuleCode();

class CQvFlFileDlg : public CQvDialog
{
  public:
    static constexpr uint32_t kTemplateId = 4008;
    static constexpr int kNameLimit = 250;

    // `location` is the remembered location the dialog starts at and, on
    // OK, updates; null: the process's one.
    CQvFlFileDlg(QWidget *parent, CQvFlFileMng::Location *location);

    virtual void FillDrives(const std::string &drive);
    virtual void FillFolders(const std::string &folder);
    // A null name: none given (after a change of the selectors).
    virtual void FillFiles(const char *name);
    virtual void FillModules() {}
    virtual void FillDataTypes() {}
    virtual void FillFileTypes() {}

    void ExpandFolder(QTreeWidgetItem *item);
    std::string GetItemPath(const QTreeWidgetItem *item) const;
    std::string GetDrivePath() const;
    std::string GetFolderPath() const { return GetItemPath(m_chosenItem); }

    // The cursor-key hook: non-zero when the dialog moved the focus itself.
    virtual int32_t OnCursorKey(int key, QWidget *focus)
    {
        (void)key, (void)focus;
        return 0;
    }

    // The controls, for the operator's side and the tests.
    CQvComboBox *Drives() const { return m_drives; }
    CQvTreeView *Tree() const { return m_tree; }
    CQvFileStringEditBox *NameBox() const { return m_name; }
    CQvButton *KeyboardButton() const { return m_keyboard; }
    CQvListBox *FileList() const { return m_fileList; }
    CQvRadioButton *AllButton() const { return m_all; }
    CQvRadioButton *SingleButton() const { return m_single; }
    CQvComboBox *Modules() const { return m_modules; }
    CQvComboBox *DataTypes() const { return m_dataTypes; }
    CQvComboBox *FileTypes() const { return m_fileTypes; }
    CQvButton *OkButton() const { return m_ok; }
    CQvButton *CancelButton() const { return m_cancel; }
    QTreeWidgetItem *ChosenItem() const { return m_chosenItem; }
    const std::string &FileName() const { return m_fileName; }

  protected:
    void OnInitDialog() override;
    void accept() override { OnOK(); }
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void OnOK();
    // The common confirmation: only in input mode 1, the location taken and
    // the dialog ended with OK.
    void ConfirmCommon();
    // The controls from the state, and back.
    void UpdateControls();
    void ReadControls();
    // An empty list that the change handlers do not hear of.
    void BeginFill() { ++m_filling; }
    void EndFill() { --m_filling; }
    bool Filling() const { return m_filling > 0; }

    void OnDriveChange(int index);
    void OnFolderChange(QTreeWidgetItem *item);
    void OnFolderExpanding(QTreeWidgetItem *item);
    void OnFileChange();
    void OnKeyboardButton();

    int MessageBox(const std::string &text, const char *caption, uint32_t style);

    CQvFlFileMng::Location &m_location;
    int m_driveIndex = -1;
    int m_fileIndex = -1;
    int m_moduleIndex = -1;
    int m_dataTypeIndex = -1;
    int m_fileTypeIndex = -1;
    int m_range = 1; // 0 "All", 1 "Single Module"
    std::string m_fileName;
    QTreeWidgetItem *m_chosenItem = nullptr;
    std::vector<std::string> m_filters;

    QLabel *m_modulesLabel;
    QLabel *m_dataTypeLabel;
    QLabel *m_fileTypeLabel;
    QGroupBox *m_rangeGroup;
    CQvComboBox *m_drives;
    CQvTreeView *m_tree;
    CQvFileStringEditBox *m_name;
    CQvButton *m_keyboard;
    CQvListBox *m_fileList;
    CQvRadioButton *m_all;
    CQvRadioButton *m_single;
    CQvComboBox *m_modules;
    CQvComboBox *m_dataTypes;
    CQvComboBox *m_fileTypes;
    CQvButton *m_ok;
    CQvButton *m_cancel;

  private:
    int m_filling = 0;
};

class CQvFlOpenDlg : public CQvFlFileDlg
{
  public:
    CQvFlOpenDlg(QVFILEOPENDIALOGINFO *request, QWidget *parent, CQvFlFileMng::Location *location = nullptr);

    void FillFiles(const char *name) override;
    void FillModules() override;
    int32_t OnCursorKey(int key, QWidget *focus) override;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    QVFILEDIALOGMODULE *ChosenModule() const;

    QVFILEOPENDIALOGINFO *m_request;
};

class CQvFlSaveDlg : public CQvFlFileDlg
{
  public:
    CQvFlSaveDlg(QVFILESAVEDIALOGINFO *request, QWidget *parent, CQvFlFileMng::Location *location = nullptr);

    void FillFiles(const char *name) override;
    void FillModules() override;
    void FillDataTypes() override;
    void FillFileTypes() override;
    int32_t OnCursorKey(int key, QWidget *focus) override;

    void OnRangeChange(int range);
    void OnModuleChange(int index);
    void OnDataTypeChange(int index);
    void OnFileTypeChange(int index);

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    QVFILEDIALOGMODULE *ChosenModule() const;
    QVFILEDATATYPEINFO *ChosenDataType() const;
    std::string ChosenExtension() const;

    QVFILESAVEDIALOGINFO *m_request;
    std::string m_previousExtension; // with its dot; "" when none
};
