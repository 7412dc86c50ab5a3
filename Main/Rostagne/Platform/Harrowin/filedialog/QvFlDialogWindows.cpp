/*
 * Turns the file sub-manager's dialog requests into windows on the screen. The four Run calls
 * build a dialog for that one call, run it modally and translate Qt's result into IDOK or
 * IDCANCEL, while CreateProgress hands its caller a modeless window to keep and drive. These five
 * give up with a cancel or a null pointer when there is no QApplication, since Qt cannot create a
 * widget without one. The select window goes through the AmIf call without that check.
 */
#include "QvFlDialogWindows.h"

#include "AmIf.h"
#include "CQvFlBrowseDlgs.h"
#include "CQvFlNameDialogs.h"

#include "port/ui/message_pump.h"

#include <QApplication>

namespace
{

QWidget *MainWidget()
{
    return port::ui::WidgetOf(AmIfGetMainWindowHandle());
}

class ProgressWindow : public IQvFlProgress
{
  public:
    explicit ProgressWindow(QWidget *owner) : m_dialog(owner)
    {
        m_dialog.show();
        // repaint() draws at once instead of waiting for the event loop, so the window has its
        // contents even when the caller goes straight on with its work.
        m_dialog.repaint();
    }
    void SetRange(int32_t count) override { m_dialog.SetRange(count); }
    void SetPos(int32_t position) override { m_dialog.SetPos(position); }
    void Hide() override { m_dialog.hide(); }

  private:
    CQvFlProgressDlg m_dialog;
};

class DialogWindows : public IQvFlDialogs
{
  public:
    int32_t ShowSelectWindow(const QVFLSELECTREQUEST &request, int32_t *chosen) override
    {
        QVSELECTWINDOWINFO info{};
        info.dwParamID = static_cast<uint32_t>(request.nInitialSelection);
        info.lpszTitle = request.lpszTitle;
        info.lplpszItems = request.lpszItems;
        info.nItemCount = request.nItemCount;
        info.nColumns = request.nColumnCount;
        info.nMaxLabelLength = request.nLayout1;
        info.dwAlignment = static_cast<uint32_t>(request.nLayout2);
        QVSELECTWINDOWRESULT result{};
        // A zero answer returns before *chosen is written, so the caller keeps its old value.
        if (AmIfShowSelectWindow(&info, &result) == 0)
            return 0;
        if (chosen != nullptr)
            *chosen = static_cast<int32_t>(result.llSelectedIndex);
        return 1;
    }

    int RunFileNameInput(const std::string &title, const std::string &folder, std::string &name) override
    {
        if (QApplication::instance() == nullptr)
            return IDCANCEL;
        CQvFlFileNameInputDlg dialog(MainWidget());
        dialog.SetTitle(QString::fromStdString(title));
        dialog.SetSaveFolder(folder);
        dialog.SetFileName(name);
        if (dialog.DoModal() != QDialog::Accepted)
            return IDCANCEL;
        // Written only after acceptance; on a cancel the caller's name stays as it was.
        name = dialog.FileName();
        return IDOK;
    }

    int RunFileNameSelect(const std::string &title, const std::string &folder, const std::string &extension,
                          std::string &name) override
    {
        if (QApplication::instance() == nullptr)
            return IDCANCEL;
        CQvFlFileNameSelectDlg dialog(MainWidget());
        dialog.SetTitle(QString::fromStdString(title));
        dialog.SetFolder(folder);
        dialog.SetExtension(extension);
        if (dialog.DoModal() != QDialog::Accepted)
            return IDCANCEL;
        name = dialog.FileName();
        return IDOK;
    }

    std::unique_ptr<IQvFlProgress> CreateProgress(HWND owner) override
    {
        if (QApplication::instance() == nullptr)
            return nullptr;
        // The caller owns the result, and the window goes away with it.
        return std::make_unique<ProgressWindow>(port::ui::WidgetOf(owner));
    }

    int RunSaveDialog(void *request) override
    {
        if (QApplication::instance() == nullptr || request == nullptr)
            return IDCANCEL;
        // The request arrives untyped and static_cast cannot check it, so the caller must pass a
        // QVFILESAVEDIALOGINFO here and a QVFILEOPENDIALOGINFO to RunOpenDialog.
        CQvFlSaveDlg dialog(static_cast<QVFILESAVEDIALOGINFO *>(request), nullptr);
        return dialog.DoModal() == QDialog::Accepted ? IDOK : IDCANCEL;
    }

    int RunOpenDialog(void *request, CQvFlFileMng::Location &location) override
    {
        if (QApplication::instance() == nullptr || request == nullptr)
            return IDCANCEL;
        CQvFlOpenDlg dialog(static_cast<QVFILEOPENDIALOGINFO *>(request), nullptr, &location);
        return dialog.DoModal() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
};

} // namespace

std::unique_ptr<IQvFlDialogs> QvFlMakeDialogWindows()
{
    return std::make_unique<DialogWindows>();
}
