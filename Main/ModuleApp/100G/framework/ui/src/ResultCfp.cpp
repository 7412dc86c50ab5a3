/*
 * Shows the state of the optical module: status lamps, optical power for each lane, and the
 * optical output with its On and Off buttons. Build makes the widgets once, OnShow lays out the
 * grids and registers an indicator, and UpdateResult then refreshes them from the data provider.
 * FRows ties these together: it says which status each grid row stands for and follows the module
 * kind found last. The buttons send a command through the channel's measurement control, while the
 * lamp follows the reported status and not the click.
 */
#include "framework/ui/ResultCfp.h"

#include "framework/AppRemote.h"
#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/ui/FormApp.h"

#include "AmIf.h"

// Bound by the manager when it loads the plug-in; a host without it has none.
#pragma weak AmIfIsOpelogEnabled
#pragma weak AmIfNotifyOpelogCommand

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace framework::ui
{

namespace
{

constexpr int kStatusRows = 5;
constexpr int kMaxPowerRows = 10;
constexpr int kLampSize = 24;
constexpr std::int32_t kOptTxTag = 4; // the remote table's tag of the optical output
const char *const kOutputOffText = "Optical Output Off";

QPixmap Lamp(const QColor &color)
{
    QPixmap pm(kLampSize, kLampSize);
    // A new pixmap holds undefined pixels, so it is cleared first; the corners outside the circle
    // stay transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(160), 1));
    p.setBrush(color);
    // The circle is 19 pixels wide and starts at 2.5, so with its 1 pixel outline it covers 2 to
    // 22 of the 24 pixels and is not clipped.
    p.drawEllipse(QRectF(2.5, 2.5, kLampSize - 5, kLampSize - 5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QRectF(7, 6, 7, 5));
    return pm;
}

QLabel *Caption(QWidget *parent, const QString &name, const QString &text, int x, int y)
{
    auto *lbl = new QLabel(text, parent);
    lbl->setObjectName(name);
    lbl->setTextFormat(Qt::PlainText);
    lbl->setGeometry(x, y, 360, 24);
    return lbl;
}

QString StatusName(TStatusIndex_Common index)
{
    return QString::fromStdString(std::string(kCommonStatusItems[index].Name));
}

} // namespace

// CFP is tested first and wins if both are active. A value other than svActive counts as not
// plugged.
TOptModuleKind OptModuleKind(const TStatusValue &cfp, const TStatusValue &qsfp)
{
    if (cfp.Value == svActive)
        return TOptModuleKind::Cfp;
    if (qsfp.Value == svActive)
        return TOptModuleKind::Qsfp;
    return TOptModuleKind::None;
}

// The first and last rows are the same for both kinds, and the three between them differ. None
// gets the CFP rows too.
std::array<TStatusIndex_Common, 5> OptStatusRows(TOptModuleKind kind)
{
    if (kind == TOptModuleKind::Qsfp)
        return {siCfpLos, siQsfpTxFault, siQsfpTempAlarm, siQsfpRxPowerAlarm, siCfpGlobal};
    return {siCfpLos, siCfpAlarm1, siCfpAlarm2, siCfpAlarm3, siCfpGlobal};
}

TFrame_ResultCfp::TFrame_ResultCfp(TForm_App &owner) : TFrame_ResultBase(owner)
{
    Build(owner.Channel().StartupMode());
}

TFrame_ResultCfp::TFrame_ResultCfp(int startupMode, QWidget *parent) : TFrame_ResultBase(parent)
{
    Build(startupMode);
}

void TFrame_ResultCfp::Build(int startupMode)
{
    setObjectName(QStringLiteral("Frame_ResultCfp"));
    // The power grid has room for a heading and kMaxPowerRows rows, so a lane count of 4 stays 4,
    // while one above 10 is cut to the first 10 lanes.
    FMaxWaveCount = std::min(GetLaneCount(startupMode), kMaxPowerRows);
    FRows = OptStatusRows(TOptModuleKind::Cfp);
    // The order matters: UpdateResult uses 0 (grey, not normal) and 1 (green, normal) as the
    // index.
    OptImages = {Lamp(QColor(128, 128, 128)), Lamp(QColor(0, 200, 0))};

    const int top = PaneGeneral->height();
    // PaneAbsent and PanePresent take the same rectangle below the general pane; UpdateResult
    // shows one and hides the other.
    PaneAbsent = new QLabel(QStringLiteral("No optical module is inserted in measurement port."), this);
    PaneAbsent->setObjectName(QStringLiteral("PaneAbsent"));
    QFont notice = font();
    notice.setPixelSize(21);
    notice.setBold(true);
    PaneAbsent->setFont(notice);
    PaneAbsent->setAlignment(Qt::AlignCenter);
    PaneAbsent->setGeometry(0, top, width(), height() - top);
    PaneAbsent->hide();

    PanePresent = new QWidget(this);
    PanePresent->setObjectName(QStringLiteral("PanePresent"));
    PanePresent->setGeometry(0, top, width(), height() - top);
    LblCfpStatus =
        Caption(PanePresent, QStringLiteral("LblCfpStatus"), QStringLiteral("Optical Status"), 8, 4);
    GridCfpStatus = new TResultGrid(PanePresent);
    GridCfpStatus->setObjectName(QStringLiteral("GridCfpStatus"));
    GridCfpStatus->SetDefaultRowHeight(21);
    GridCfpStatus->setGeometry(8, 30, 420, 5 * 21 + 2);
    GridCfpStatus->OnDrawCell = [this](QPainter &painter, int, int row, const QRect &rect) {
        // The table's top border.
        if (row == 0) {
            painter.setPen(GridCfpStatus->GridLineColor());
            DrawCellVertSep(painter, rect);
        }
    };
    LblRxPower = Caption(PanePresent, QStringLiteral("LblRxPower"), QStringLiteral("Optical Power"), 8, 150);
    GridRxPower = new TResultGrid(PanePresent);
    GridRxPower->setObjectName(QStringLiteral("GridRxPower"));
    GridRxPower->SetDefaultRowHeight(21);
    GridRxPower->setGeometry(8, 176, 420, (kMaxPowerRows + 1) * 21 + 2);
    LblTxOutput =
        Caption(PanePresent, QStringLiteral("LblTxOutput"), QStringLiteral("Optical Output"), 470, 4);
    PicTxOutput = new TLedImage(PanePresent);
    PicTxOutput->setObjectName(QStringLiteral("PicTxOutput"));
    PicTxOutput->setGeometry(470, 36, kLampSize, kLampSize);
    PicTxOutput->setAlignment(Qt::AlignCenter);
    PicTxOutput->setAttribute(Qt::WA_TranslucentBackground);
    BtnOptTxOn = new TQvPanelButton(PanePresent);
    BtnOptTxOn->setObjectName(QStringLiteral("BtnOptTxOn"));
    BtnOptTxOn->setText(QStringLiteral("On"));
    BtnOptTxOn->setProperty("Tag", 1);
    BtnOptTxOn->setGeometry(510, 30, 92, 35);
    BtnOptTxOff = new TQvPanelButton(PanePresent);
    BtnOptTxOff->setObjectName(QStringLiteral("BtnOptTxOff"));
    BtnOptTxOff->setText(QStringLiteral("Off"));
    BtnOptTxOff->setProperty("Tag", 0);
    BtnOptTxOff->setGeometry(610, 30, 92, 35);
    // The button is captured by value because the loop variable is gone when a click arrives.
    // BtnOptTxClick reads on or off from its Tag.
    for (TQvPanelButton *b : {BtnOptTxOn, BtnOptTxOff})
        connect(b, &framework::ui::TQvButtonBase::OnClick, this, [this, b] { BtnOptTxClick(b); });
}

// UpdateResult writes to the cells laid out here, so both must agree on the rows: one for each
// FRows entry in the status grid, and lane + 1 in the power grid, where row 0 holds the headings.
void TFrame_ResultCfp::OnShow()
{
    GridCfpStatus->SetColCount(2);
    GridCfpStatus->SetRowCount(kStatusRows);
    SetupGrid(GridCfpStatus, true);
    GridCfpStatus->SetColWidth(1, 60);
    for (int row = 0; row < kStatusRows; ++row) {
        AddRowHeader(StatusName(FRows[static_cast<std::size_t>(row)]), GridCfpStatus, 0, row, 1, 1,
                     Qt::AlignLeft | Qt::AlignVCenter);
        AddLedLabel(GridCfpStatus, 1, row);
    }
    AdjustColumnWidth(GridCfpStatus, 0, QString());
    StripeGridRows(GridCfpStatus, 1, 0);

    GridRxPower->SetColCount(2);
    GridRxPower->SetRowCount(FMaxWaveCount + 1);
    SetupGrid(GridRxPower, true);
    GridRxPower->SetColWidth(0, 140);
    GridRxPower->SetColWidth(1, 200);
    AddColumnHeader(QStringLiteral("Network Lane"), GridRxPower, 0, 0, 1, 1, Qt::AlignCenter);
    AddColumnHeader(QStringLiteral("Optical Power (dBm)"), GridRxPower, 1, 0, 1, 1, Qt::AlignCenter);
    for (int lane = 0; lane < FMaxWaveCount; ++lane) {
        AddRowHeader(QString::number(lane), GridRxPower, 0, lane + 1, 1, 1,
                     Qt::AlignRight | Qt::AlignVCenter);
        AddValueLabel(GridRxPower, 1, lane + 1, Qt::AlignRight | Qt::AlignVCenter, false);
    }
    StripeGridRows(GridRxPower, 1, 1);

    if (TForm_App *form = OwnerForm())
        FOptIndicator = form->AddIndicator(kOutputOffText, kColorRed);
    // -1 matches neither lamp index, so the next update sets a picture whatever the state is.
    PicTxOutput->Tag = -1;
}

void TFrame_ResultCfp::UpdateResult(TMeasDataProvider *data, TMeasControl &ctrl)
{
    ShowCounterElapsed(ctrl);
    // Without a provider the last results stay on screen and just the elapsed time moves on.
    if (!data)
        return;
    const auto status = [data](TStatusIndex_Common index) {
        return data->GetCommonStatusValue(index, 0, 0, false);
    };

    bool absent = IsStatusAlarm(kCommonStatusItems[siCfpAbsent], status(siCfpAbsent));
    const TOptModuleKind kind = OptModuleKind(status(siOptCfp), status(siOptQsfp));
    if (kind == TOptModuleKind::None) {
        // FRows keeps the rows of the last known module here, so the loop below still has valid
        // statuses to show.
        absent = true;
    } else {
        FRows = OptStatusRows(kind);
        const QString text =
            kind == TOptModuleKind::Cfp ? QStringLiteral("CFP Status") : QStringLiteral("QSFP+ Status");
        if (LblCfpStatus->text() != text)
            LblCfpStatus->setText(text);
    }
    // The names are rewritten along with the values because the module kind, and with it the
    // meaning of a row, can change while the frame is open.
    for (int row = 0; row < kStatusRows; ++row) {
        const TStatusIndex_Common index = FRows[static_cast<std::size_t>(row)];
        const TStatusValue value = status(index);
        ShowStatusValue(GridCfpStatus, 1, row, kCommonStatusItems[index], value);
        AccumulateErrorStatus(kCommonStatusItems[index], value);
        UpdateCell(GridCfpStatus, 0, row, StatusName(index));
    }
    for (int lane = 0; lane < FMaxWaveCount; ++lane)
        ShowCounterValue(GridRxPower, 1, lane + 1, kCommonMonitorItems[miCfpPower],
                         data->GetCommonMonitorValue(miCfpPower, lane, 0, false));
    if (absent)
        SetTabLed(kLedNoData);
    PaneAbsent->setVisible(absent);
    PanePresent->setVisible(!absent);

    const TStatusValue output = status(siOptTxOutput);
    // Without a valid status the lamp is hidden, since a grey one would read as output off.
    PicTxOutput->setVisible(IsValidStatus(output));
    const int lamp = IsStatusNormal(kCommonStatusItems[siOptTxOutput], output) ? 1 : 0;
    // Tag holds the index of the picture in use, so the pixmap is replaced just when the state
    // changes.
    if (lamp != PicTxOutput->Tag) {
        PicTxOutput->Tag = lamp;
        PicTxOutput->setPixmap(OptImages[static_cast<std::size_t>(lamp)]);
    }

    // Only svInactive raises the text; other values, an invalid one included, clear it.
    const QString indicator = output.Value == svInactive ? QString::fromLatin1(kOutputOffText) : QString();
    if (indicator != IndicatorText || FOptIndicator >= 0) {
        IndicatorText = indicator;
        TForm_App *form = OwnerForm();
        if (form && FOptIndicator >= 0) {
            // Once an indicator is registered this block runs at every update, so the text the
            // form holds is compared first to avoid a needless write. The colour is passed back
            // unchanged.
            const TIndicator *current = form->GetIndicator(FOptIndicator);
            if (current && current->Text != indicator.toStdString())
                form->SetIndicator(FOptIndicator, indicator.toStdString(), current->Color);
        }
    }
}

void TFrame_ResultCfp::BtnOptTxClick(TQvPanelButton *sender)
{
    TForm_App *form = OwnerForm();
    if (!sender || !form)
        return;
    // Build gave the On button Tag 1 and the Off button Tag 0.
    const bool start = sender->property("Tag").toInt() > 0;
    form->Channel().MeasControl().StartStop(mfOptTx, start, true);
    // A weak symbol is null when the host does not define it, so each one is tested before its
    // call. The output command above has been sent by then, with or without a log.
    if (AmIfIsOpelogEnabled != nullptr && AmIfIsOpelogEnabled() != 0) {
        // The log entry is the click expressed as a remote command: start or stop with the tag of
        // the optical output. An empty text is not logged.
        const std::string text = form->Channel().RemoteTable().Decode(
            start ? rtOpeStart : rtOpeStop, kOptTxTag, form->Channel().Parameters());
        if (!text.empty() && AmIfNotifyOpelogCommand != nullptr)
            AmIfNotifyOpelogCommand(form->Channel().Channel(), text.c_str());
    }
}

} // namespace framework::ui
