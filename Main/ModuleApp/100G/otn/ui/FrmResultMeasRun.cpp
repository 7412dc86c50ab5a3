/*
 * Gives a result sheet the controls of one measurement function: buttons for settings, start,
 * stop, export and folder, the elapsed time and the tab LED. The constructor builds these; a
 * derived sheet adds condition rows and, at the first OnShow, its grids through BuildGrids. OnShow
 * also finds the main form, through which the function is run and its state read. UpdateButtons
 * asks for that state anew at each show, each update and after a start, stop or export.
 */
#include "otn/ui/FrmResultMeasRun.h"

#include "otn/engine/MeasLog.h"
#include "otn/ui/FrmMain.h"

#include "framework/AppBase.h"
#include "framework/FolderUtil.h"
#include "framework/MeasControl.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/FormApp.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>

namespace otn
{

namespace
{
namespace dialog = framework::ui::dialog;
constexpr int kButtonWidth = 130;
constexpr int kFrmResultMeasRunButtonHeight = 40;
// The buttons stand below the base's counter time pane (25 high, at the
// sheet's top right), which the fifth button would otherwise cover.
constexpr int kFrmResultMeasRunButtonTop = 30;
constexpr int kConditionLeft = 380;
constexpr int kConditionTop = kFrmResultMeasRunButtonTop + kFrmResultMeasRunButtonHeight + 8;
constexpr int kFrmResultMeasRunRowHeight = 28;
} // namespace

std::string ExportFailedText(const std::string &fileName)
{
    return fileName + "\nThe log could not be exported.";
}

TFrame_ResultMeasRun::TFrame_ResultMeasRun(framework::TForm_App &owner, framework::TMeasFunction function)
    : TFrame_ResultBase(owner), FFunction(function)
{
    // Makes only what does not depend on the derived class. A virtual call from a constructor
    // would not reach the derived class, so BuildGrids waits for OnShow.
    Build();
}

void TFrame_ResultMeasRun::Build()
{
    // Buttons stand 138 pixels apart: index 0 starts at 8, index 4 at 560.
    const auto button = [this](const char *name, const char *caption, int index) {
        framework::ui::TQvPanelButton *b =
            dialog::NewButton(this, name, QString::fromLatin1(caption),
                              {8 + index * (kButtonWidth + 8), kFrmResultMeasRunButtonTop, kButtonWidth,
                               kFrmResultMeasRunButtonHeight});
        return b;
    };
    btnSetting = button("btnSetting", "Settings", 0);
    btnStart = button("btnStart", "Start", 1);
    btnStop = button("btnStop", "Stop", 2);
    btnExport = button("btnExport", "Export", 3);
    btnOpenFolder = button("btnOpenFolder", "Open Folder", 4);
    connect(btnSetting, &framework::ui::TQvPanelButton::OnClick, this, [this] { btnSettingClick(); });
    connect(btnStart, &framework::ui::TQvPanelButton::OnClick, this, [this] { btnStartClick(); });
    connect(btnStop, &framework::ui::TQvPanelButton::OnClick, this, [this] { btnStopClick(); });
    connect(btnExport, &framework::ui::TQvPanelButton::OnClick, this, [this] { btnExportClick(); });
    connect(btnOpenFolder, &framework::ui::TQvPanelButton::OnClick, this, [this] { btnOpenFolderClick(); });
    dialog::NewLabel(this, "lblElapsed", QStringLiteral("Elapsed Time"),
                     {8, kConditionTop, 150, kFrmResultMeasRunRowHeight});
    // Ends at 360, left of the condition captions at 380, so it can share row 0 with the first
    // condition.
    txtElapsed = dialog::NewLabel(this, "txtElapsed", QStringLiteral("-"),
                                  {160, kConditionTop, 200, kFrmResultMeasRunRowHeight});
}

int TFrame_ResultMeasRun::GridTop() const
{
    // Counts the condition rows added so far, so read it after the last AddCondition. Two rows
    // give 78 + 56 + 8 = 142.
    return kConditionTop + FConditionRows * kFrmResultMeasRunRowHeight + 8;
}

QLabel *TFrame_ResultMeasRun::AddCondition(const char *name, const char *caption, int row)
{
    // The highest row counts, not the number of calls, so rows may be added in any order.
    FConditionRows = std::max(FConditionRows, row + 1);
    const int top = kConditionTop + row * kFrmResultMeasRunRowHeight;
    // The joined name is a temporary that lives to the end of this statement, so the pointer from
    // c_str() is valid during the call only.
    dialog::NewLabel(this, (std::string("lbl") + name).c_str(), QString::fromLatin1(caption),
                     {kConditionLeft, top, 220, kFrmResultMeasRunRowHeight});
    return dialog::NewLabel(this, (std::string("txt") + name).c_str(), QStringLiteral("-"),
                            {kConditionLeft + 224, top, 300, kFrmResultMeasRunRowHeight});
}

void TFrame_ResultMeasRun::OnShow()
{
    // Null when the owner is not a TForm_OTNMain. Set first, because Started, and a derived Log or
    // BuildGrids, may depend on it.
    FMainForm = dynamic_cast<TForm_OTNMain *>(OwnerForm());
    // Later shows keep the grids and the values in them.
    if (!FShown) {
        BuildGrids();
        FShown = true;
    }
    UpdateButtons();
}

bool TFrame_ResultMeasRun::Started() const
{
    return FMainForm != nullptr && FMainForm->Otn().MeasControl().IsStarted(FFunction);
}

void TFrame_ResultMeasRun::UpdateButtons()
{
    const bool started = Started();
    // Start and Stop are never enabled together; without a main form both are off.
    btnStart->setEnabled(FMainForm != nullptr && !started);
    btnStop->setEnabled(started);
    TMeasLogControl *log = Log();
    btnExport->setEnabled(log != nullptr && log->CanExport());
    SetTabLed(started ? kRunLedRunning : kRunLedIdle);
}

void TFrame_ResultMeasRun::UpdateResult(framework::TMeasDataProvider *, framework::TMeasControl &measCtrl)
{
    // Repeated on each update, so a function that starts or ends without a click here is shown
    // too. The data provider is not used; records come through UpdateData.
    UpdateButtons();
    txtElapsed->setText(QString::fromStdString(
        framework::FormatElapsedTime(static_cast<std::int64_t>(measCtrl.GetElapsedTime(FFunction)))));
}

void TFrame_ResultMeasRun::btnSettingClick()
{
    if (FMainForm == nullptr)
        return;
    // The dialog belongs to this call and is destroyed on return, after the modal run. A derived
    // sheet may return null to open none.
    std::unique_ptr<framework::IFormDialog> dlg = MakeSettingDialog(*FMainForm);
    if (dlg == nullptr)
        return;
    dlg->SetButtonID(SettingButtonId());
    dlg->SetCommControl(&FMainForm->Channel().CommControl());
    dlg->SetParameters(FMainForm->Channel().Parameters());
    FMainForm->ShowModalDialog(*dlg);
}

void TFrame_ResultMeasRun::btnStartClick()
{
    if (FMainForm != nullptr)
        FMainForm->Otn().ExecuteFunction(FFunction, framework::moStart, false, nullptr);
    // Reads the state back instead of assuming that the start worked; if it takes effect later,
    // the next UpdateResult shows it.
    UpdateButtons();
}

void TFrame_ResultMeasRun::btnStopClick()
{
    if (FMainForm != nullptr)
        FMainForm->Otn().ExecuteFunction(FFunction, framework::moStop, false, nullptr);
    UpdateButtons();
}

void TFrame_ResultMeasRun::btnExportClick()
{
    TMeasLogControl *log = Log();
    if (log == nullptr)
        return;
    // Qt keeps override cursors on a stack, so this needs the matching restore below. That comes
    // before the error message, which would otherwise appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = log->ExportFile();
    QApplication::restoreOverrideCursor();
    // An export that could not be written says so, with the file it meant.
    if (!ok && framework::AppInstance != nullptr)
        framework::AppInstance->ShowErrorMessage(framework::ChannelOf(OwnerForm()),
                                                 ExportFailedText(log->LastFileName()));
    UpdateButtons();
}

void TFrame_ResultMeasRun::btnOpenFolderClick()
{
    // UpdateButtons does not switch this button, so the null test here covers a click while there
    // is no log.
    if (TMeasLogControl *log = Log())
        framework::OpenFolder(log->Directory());
}

} // namespace otn
