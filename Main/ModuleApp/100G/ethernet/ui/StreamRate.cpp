/*
 * Adjusts the transmit rate of one stream in percent while the module is in use, by slider or by
 * number entry. SetParams must run first: it loads the stream settings into a private working set
 * and, if the user agrees, converts them to percent and a fixed gap. From then on every new rate
 * passes through ShowRate, which limits it and updates the display, and ApplyRate, which writes it
 * into the working set, checks it and sends it. Sending goes through ExportAndSend, which first
 * copies the working set into the channel's parameters.
 */
#include "ui/StreamRate.h"

#include "app/EthernetParams.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/CommControl.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"
#include "ui/FrmMain.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace ethernet
{

using framework::ui::TQvPanelButton;

namespace
{

const char *const kUnitRefused =
    "Control unit cannot be changed to Rate(%). Please change the stream settings.";
const char *const kUnitQuestion = "Control unit will be set to Rate(%). Gap size will be set to Fixed.";
const char *const kFixedQuestion = "Gap size will be set to Fixed.";
const char *const kStreamRateSettingError = "Error on setting data";

} // namespace

double RateOfPosition(int position)
{
    // The cast comes first so that the division is done in double; an integer division would give
    // 0 for every position below the maximum.
    return static_cast<double>(position) / kRatePositionMax * kRateFullScale;
}

int PositionOfRate(double rate)
{
    // Truncates, so a rate between two slider positions shows at the lower one.
    return static_cast<int>(std::trunc(rate / kRateFullScale * kRatePositionMax));
}

double LimitRate(double rate)
{
    // The lower bound is the rate of the slider's lowest position, so whatever the display shows
    // can also be reached with the bar.
    return std::clamp(rate, RateOfPosition(kRatePositionMin), kRateFullScale);
}

TForm_StreamRate::TForm_StreamRate(TForm_100GMain &owner) : TForm_DialogBase(owner)
{
    setObjectName("Form_StreamRate");
    setWindowTitle("Stream Rate");
    setWindowFlags(windowFlags() | Qt::Tool);
    resize(560, 150);
    // The base dialog's own buttons are not used, as a rate is sent as soon as it is set.
    for (TQvPanelButton *b : {CmdOK(), CmdApply(), CmdCancel()})
        b->hide();
    FData = std::make_unique<TStreamData>(owner.Ethernet().StartupMode(), owner.Ethernet().FrameDef());

    FBtnStream = new TQvPanelButton(this);
    FBtnStream->setObjectName("BtnStream");
    FBtnStream->setGeometry(8, 8, 140, 35);
    connect(FBtnStream, &framework::ui::TQvButtonBase::OnClick, this, [this] { BtnStreamClick(); });
    FBtnClose = new TQvPanelButton(this);
    FBtnClose->setObjectName("BtnClose");
    FBtnClose->setText("Close");
    FBtnClose->setGeometry(460, 8, 91, 35);
    connect(FBtnClose, &framework::ui::TQvButtonBase::OnClick, this, [this] { close(); });

    FTbRate = new QSlider(Qt::Horizontal, this);
    FTbRate->setObjectName("TbRate");
    FTbRate->setRange(kRatePositionMin, kRatePositionMax);
    FTbRate->setSingleStep(90);
    FTbRate->setPageStep(900);
    FTbRate->setTickInterval(900);
    FTbRate->setTickPosition(QSlider::TicksAbove);
    FTbRate->setGeometry(8, 96, 544, 40);
    // Connected after setRange, which can move the value: TbRateChange would otherwise run before
    // FEditRate exists.
    connect(FTbRate, &QSlider::valueChanged, this, [this](int position) { TbRateChange(position); });
    connect(FTbRate, &QSlider::sliderReleased, this, [this] { TbRateReleased(); });

    FGrpRate = new QWidget(this);
    FGrpRate->setObjectName("GrpRate");
    FGrpRate->setGeometry(156, 8, 296, 80);
    auto *label = new QLabel("Tx Rate", FGrpRate);
    label->setObjectName("LblRate");
    label->setGeometry(4, 8, 80, 24);
    FEditRate = new QLineEdit(FGrpRate);
    FEditRate->setObjectName("EditRate");
    FEditRate->setReadOnly(true);
    FEditRate->setAlignment(Qt::AlignRight);
    QFont bold = FEditRate->font();
    bold.setBold(true);
    FEditRate->setFont(bold);
    FEditRate->setGeometry(88, 4, 160, 30);
    FEditRate->installEventFilter(this);
    auto *unit = new QLabel("%", FGrpRate);
    unit->setObjectName("LblRateUnit");
    unit->setGeometry(254, 8, 30, 24);
}

TForm_StreamRate::~TForm_StreamRate() = default;

void TForm_StreamRate::ShowError(const std::string &text) const
{
    if (framework::AppInstance != nullptr)
        framework::AppInstance->ShowErrorMessage(framework::ChannelOf(OwnerForm()), text);
}

// Without an application instance the answer is no, so nothing that needs consent is changed.
bool TForm_StreamRate::Ask(const std::string &text) const
{
    return framework::AppInstance != nullptr &&
           framework::AppInstance->ShowQuestion(framework::ChannelOf(OwnerForm()), text);
}

// Turns the one-based stream id parameter into an index: id 5 gives 4, and ids out of range are
// clamped to the first or last stream. Without parameters, without that id or in frame BERT mode
// it is the first stream.
int TForm_StreamRate::StreamIndex() const
{
    if (FParams == nullptr)
        return 0;
    const bool frame_bert = FParams->GetIntValue(ID_FRAME_BERT, 0) != 0;
    if (frame_bert || FParams->FindFromID(ID_TX_RATE_STREAM_ID) == nullptr)
        return 0;
    const auto id = FParams->GetIntValue(ID_TX_RATE_STREAM_ID, 1);
    return static_cast<int>(std::clamp<std::int64_t>(id, 1, kStreamEntryCount)) - 1;
}

// Returns false when the settings cannot be converted or the user declines; the caller then must
// not show the dialog. Until the question is answered with yes, changes exist only in FData and
// the channel's parameters stay as they were.
bool TForm_StreamRate::SetParams(framework::TParamMgr &params, framework::TCommControl &comm)
{
    FParams = &params;
    FComm = &comm;
    TStreamParams sp(params, StreamParamID, StreamModifierParamID);
    FData->ImportParams(sp);
    FData->Update();
    bool changed = false;
    if (FData->Setting.GapUnit != gtPerc) {
        FData->Setting.GapUnit = gtPerc;
        // The set must be recomputed in the new unit before HasError can tell whether percent is
        // possible for it.
        FData->Update();
        changed = true;
        if (FData->HasError()) {
            ShowError(kUnitRefused);
            return false;
        }
    }
    TStreamEntry &entry = FData->Entry(StreamIndex());
    // Only an enabled stream is switched to a fixed gap.
    if (entry.Enabled && entry.GapSizeType != 0) {
        entry.GapSizeType = 0;
        FData->Update();
        changed = true;
    }
    // One question covers both changes, and nothing is asked or sent if the settings already fit.
    if (changed) {
        if (!Ask(kUnitQuestion))
            return false;
        ExportAndSend(SETID_STREAM, nullptr);
    }
    UpdateControls();
    ShowRate(FData->Entry(StreamIndex()).GapInputValue, TSource::Stream);
    return true;
}

void TForm_StreamRate::UpdateControls()
{
    // Also called after another stream is chosen, so the index is read afresh. The stream button
    // is locked in frame BERT mode, where StreamIndex stays at the first stream.
    const int index = StreamIndex();
    FBtnStream->setText(QString("Stream %1").arg(index + 1));
    FBtnStream->setEnabled(FParams != nullptr && FParams->GetIntValue(ID_FRAME_BERT, 0) == 0);
    const bool enabled = FData->Entry(index).Enabled;
    FTbRate->setEnabled(enabled);
    FEditRate->setEnabled(enabled);
}

// The source names where the rate came from, and that control is not written again. For
// TSource::Entry the caller sets the text itself.
void TForm_StreamRate::ShowRate(double rate, TSource source)
{
    FCurrentRate = LimitRate(rate);
    if (source != TSource::TrackBar) {
        // setValue emits valueChanged at once. Without the flag TbRateChange would replace the
        // exact rate by the truncated one of the bar position and send it.
        FMovingBar = true;
        FTbRate->setValue(PositionOfRate(FCurrentRate));
        FMovingBar = false;
    }
    if (source != TSource::Entry)
        FEditRate->setText(QString::number(FCurrentRate, 'f', 2));
}

// The rate goes into the working set even when `send` is false, so the text turns red during a
// drag as soon as the settings no longer fit. A set with errors is not sent.
void TForm_StreamRate::ApplyRate(bool send)
{
    TStreamEntry &entry = FData->Entry(StreamIndex());
    entry.GapInputValue = FCurrentRate;
    FData->Update();
    QPalette pal = FEditRate->palette();
    pal.setColor(QPalette::Text,
                 FData->HasError() ? QColor(Qt::red) : QApplication::palette().color(QPalette::Text));
    FEditRate->setPalette(pal);
    if (!send || FData->HasError())
        return;
    // Only the fast settings go to the module here, in a set of their own, instead of the whole
    // stream group.
    framework::TParamMgr set(true);
    FData->ExportFastSettings(set);
    ExportAndSend(SETID_FAST_SETTING, &set);
}

// Without a set of its own the group is sent from FParams, which is why the export has to come
// first. Does nothing before SetParams has supplied both pointers.
void TForm_StreamRate::ExportAndSend(std::uint16_t group, framework::TParamMgr *set)
{
    if (FParams == nullptr || FComm == nullptr)
        return;
    try {
        TStreamParams sp(*FParams, StreamParamID, StreamModifierParamID);
        FData->ExportParams(sp);
        // A refused packet raises EParameterError in the module link; a
        // refusal is shown rather than lost.
        if (!FComm->SendParameters(group, set != nullptr ? *set : *FParams, nullptr))
            ShowError(kStreamRateSettingError);
    } catch (const framework::EParameterError &e) {
        ShowError(e.Message());
    } catch (const framework::Exception &) {
    }
}

// Steps by key or wheel arrive with the slider not held down and are sent one by one.
void TForm_StreamRate::TbRateChange(int position)
{
    if (FMovingBar)
        return;
    ShowRate(RateOfPosition(position), TSource::TrackBar);
    // While a drag holds the bar, only the display follows.
    ApplyRate(!FTbRate->isSliderDown());
}

// Letting go of the bar need not change its value, so the rate reached by the drag is sent from
// here.
void TForm_StreamRate::TbRateReleased()
{
    ShowRate(RateOfPosition(FTbRate->value()), TSource::TrackBar);
    ApplyRate(true);
}

void TForm_StreamRate::EditRateClick()
{
    if (!FEditRate->isEnabled())
        return;
    const TStreamEntry &entry = FData->Entry(StreamIndex());
    // The largest gap gives the lowest rate, so the gap limits swap roles. The bounds are still
    // put in order, because std::clamp requires lo not to exceed hi.
    double lo = LimitRate(entry.ByteToGapSize(static_cast<double>(entry.MaxGapBytes()), entry.GapInputUnit));
    double hi = LimitRate(entry.ByteToGapSize(static_cast<double>(entry.MinGapBytes()), entry.GapInputUnit));
    if (lo > hi)
        std::swap(lo, hi);
    const double start = std::clamp(FCurrentRate, lo, hi);
    framework::TRealParameter param(0, "Tx Rate", start, lo, hi, 2, 0);
    param.SetValue(start);
    double value = start;
    if (!framework::ui::EditRealParameter(this, param, value))
        return;
    ShowRate(value, TSource::Entry);
    // ShowRate skips the text for this source; the limited rate is written, not the raw input.
    FEditRate->setText(QString::number(FCurrentRate, 'f', 2));
    ApplyRate(true);
}

void TForm_StreamRate::BtnStreamClick()
{
    if (FParams == nullptr || !FBtnStream->isEnabled())
        return;
    std::vector<std::string> items;
    for (int i = 0; i < kStreamEntryCount; ++i)
        items.push_back("Stream " + std::to_string(i + 1));
    framework::TListParameter param(0, "Stream ID", items, StreamIndex(), 1, 0);
    // Streams that are switched off stay in the list but cannot be picked, so list position and
    // stream index remain the same.
    for (int i = 0; i < kStreamEntryCount; ++i)
        param.SetItemEnabled(i, FData->Entry(i).Enabled);
    int index = StreamIndex();
    if (!framework::ui::EditListParameter(this, param, index, false, 4))
        return;
    if (index < 0 || index >= kStreamEntryCount)
        return;
    TStreamEntry &entry = FData->Entry(index);
    // Declining returns before the id is stored, so the former stream stays selected.
    if (entry.Enabled && entry.GapSizeType != 0) {
        if (!Ask(kFixedQuestion))
            return;
        entry.GapSizeType = 0;
        FData->Update();
        ExportAndSend(SETID_STREAM, nullptr);
    }
    // Stored one-based: index 2 is written as 3 and StreamIndex gives 2 again. This must precede
    // UpdateControls, which reads it back.
    FParams->SetIntValue(ID_TX_RATE_STREAM_ID, index + 1);
    UpdateControls();
    ShowRate(FData->Entry(index).GapInputValue, TSource::Stream);
}

void TForm_StreamRate::showEvent(QShowEvent *event)
{
    TForm_DialogBase::showEvent(event);
    // Fixes the height at what it is when shown; the window can only be made wider.
    setMinimumWidth(width());
    setMinimumHeight(height());
    setMaximumHeight(height());
}

bool TForm_StreamRate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FEditRate) {
        // The click opens the number entry, and the release still reaches the line edit. A plain
        // Enter is swallowed instead.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            EditRateClick();
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter &&
                (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
                EditRateClick();
                return true;
            }
        }
    }
    return TForm_DialogBase::eventFilter(watched, event);
}

bool OpenStreamRateDialog(TForm_100GMain &owner)
{
    // A widget needs a QApplication; with only a core application, or none, the dialog is not
    // built.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        return false;
    TForm_StreamRate dialog(owner);
    if (!dialog.SetParams(owner.Channel().Parameters(), owner.Channel().CommControl()))
        return false;
    owner.ShowModalDialog(dialog);
    // True means that the dialog was shown, not that a rate was changed.
    return true;
}

} // namespace ethernet
