// The dialogs of the manager's own Save and Open commands, which store in
// fixed user-data folders and so do not browse: the file-name input
// (template 4027), the file-name selection (4028) and the progress window
// (4074); and the name boxes that refuse anything but single-byte text.
#pragma once

#include "CQvDialog.h"
#include "CQvEditControls.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>

#include <string>

class CQvPanelButton;
class QLabel;

// Message 90 of the manager's string table.
extern const char *const kQvFlForbiddenCharacters;
// "File name is too long."
extern const char *const kQvFlNameTooLong;
// True when the name holds \ / : * ? " < > or |.
bool QvFlHasForbiddenCharacter(const std::string &name);
// True when the text holds a byte outside ASCII (what a double-byte code
// page would take as a lead byte).
bool QvFlHasMultibyte(const QString &text);
// "Open Save Folder": the desktop's folder opener on the folder, through the
// configured system action; nothing for an empty folder. Not waited for, a
// failure is ignored.
void QvFlOpenSaveFolder(const std::string &folder);

// A plain edit box that clears itself whenever its text takes a character
// outside ASCII (typed or pasted); no input method.
class CQvMultibyteLessEditBox : public QLineEdit
{
  public:
    explicit CQvMultibyteLessEditBox(QWidget *parent = nullptr);
    void OnChange();
};

// The control library's string box with the same refusal (the browser's
// name box).
class CQvFileStringEditBox : public CQvStringEditBox
{
  public:
    explicit CQvFileStringEditBox(QWidget *parent = nullptr);
    void OnChange();
};

class CQvFlFileNameInputDlg : public CQvDialog
{
  public:
    static constexpr uint32_t kTemplateId = 4027;
    // The on-screen keyboard's buffer and size.
    static constexpr int kKeyboardSize = 241;
    // Names of this many characters or more are refused.
    static constexpr std::size_t kNameLimit = 241;

    explicit CQvFlFileNameInputDlg(QWidget *parent = nullptr);

    void SetSaveFolder(const std::string &folder) { m_saveFolder = folder; }
    void SetFileName(const std::string &name);
    std::string FileName() const { return m_fileName; }

    void OnKeyboardButton();
    void OnOpenSaveFolder();
    void OnOK();

    CQvMultibyteLessEditBox *NameBox() const { return m_nameBox; }
    CQvPanelButton *KeyboardButton() const { return m_keyboard; }
    CQvPanelButton *OpenFolderButton() const { return m_openFolder; }
    CQvPanelButton *OkButton() const { return m_ok; }

  protected:
    void OnInitDialog() override;
    void accept() override { OnOK(); }

  private:
    void UpdateData() { m_fileName = m_nameBox->text().toStdString(); }

    CQvMultibyteLessEditBox *m_nameBox;
    CQvPanelButton *m_keyboard;
    CQvPanelButton *m_openFolder;
    CQvPanelButton *m_ok;
    std::string m_fileName;
    std::string m_saveFolder;
};

class CQvFlFileNameSelectDlg : public CQvDialog
{
  public:
    static constexpr uint32_t kTemplateId = 4028;

    explicit CQvFlFileNameSelectDlg(QWidget *parent = nullptr);

    void SetFolder(const std::string &folder) { m_folder = folder; }
    void SetExtension(const std::string &extension) { m_extension = extension; }
    std::string FileName() const { return m_fileName; }

    void OnSelChange();
    void OnOpenSaveFolder();

    QListWidget *List() const { return m_list; }
    CQvPanelButton *OkButton() const { return m_ok; }
    CQvPanelButton *OpenFolderButton() const { return m_openFolder; }

  protected:
    void OnInitDialog() override;
    void accept() override;

  private:
    CQvPanelButton *m_ok;
    CQvPanelButton *m_openFolder;
    QListWidget *m_list;
    std::string m_fileName;
    std::string m_folder;
    std::string m_extension;
};

// Modeless, over its parent; takes no input (Enter and Esc do nothing).
class CQvFlProgressDlg : public QDialog
{
  public:
    static constexpr uint32_t kTemplateId = 4074;

    explicit CQvFlProgressDlg(QWidget *parent = nullptr);

    // Range 0..count; the bar shows only for 2 or more.
    void SetRange(int count);
    // Moves the bar and repaints at once.
    void SetPos(int position);

    QLabel *Text() const { return m_text; }
    QProgressBar *Bar() const { return m_bar; }

  protected:
    void showEvent(QShowEvent *event) override;
    void accept() override {}
    void reject() override {}

  private:
    QLabel *m_text;
    QProgressBar *m_bar;
};
