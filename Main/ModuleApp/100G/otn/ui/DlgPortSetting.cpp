/*
 * Sets the port mode, through handling, GFEC, clock and payload offsets of a port. FormCreate
 * builds the controls once; InitControls links those whose parameters exist and sizes the window
 * for the client type. After that an edit passes through ParamChange to a refresh: PortRefresh may
 * move the clock source and then calls ClockSourceRefresh, which ends in PayloadRefresh. The
 * refreshes read the edited values from the links, and StoreValues saves them to the parameters.
 * The overwrite position has no link and is kept in two fields until then. ApplySettings finally
 * makes the stored clock source the new reference for comparison.
 */
#include "otn/ui/DlgPortSetting.h"

#include "otn/app/OtnParams.h"
#include "otn/ui/DlgOhOverwrite.h"

#include "ethernet/ui/ClockSetting.h"

#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/PanelFonts.h"
#include "framework/ui/ParamLink.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace otn
{

namespace dialog = framework::ui::dialog;
using framework::ID_10MHZ_OUTPUT;
using framework::ID_CLOCK_SOURCE;
using framework::ID_FREQUENCY_OFFSET;
using framework::ID_REFCLK_OUTPUT;
using framework::ui::TParamLink;
using framework::ui::TParamLink_List;
using framework::ui::TQvButtonBase;
using framework::ui::TQvPanelButton;

namespace
{

constexpr int kDlgPortSettingClientWidth = 1157;
constexpr int kDlgPortSettingClientHeight = 437;
constexpr int kDlgPortSettingRowHeight = 35;
constexpr int kTopGfec = 256;
// This row top and the next also serve as window heights in InitControls, which cuts the window
// off just above the first row a client does not have.
constexpr int kTopRxGfec = 300;
constexpr int kTopAutoNego = 344;
constexpr int kClockLeft = 600;
constexpr QSize kPictureSize{190, 174};

// Port modes (112), through types (115) and overwrite types (116).
constexpr int kModeNormal = 0;
constexpr int kModeLoopback = 1;
constexpr int kModeThrough = 2;
constexpr int kThroughTransparent = 0;
constexpr int kThroughOverwrite = 1;
constexpr int kThroughAnalyzed = 2;
// The overwrite type that needs a byte position; PortRefresh shows the position button for this
// one only.
constexpr int kOverwriteOneByte = 1;
// Clock sources (129).
constexpr int kClockInternal = 0;
constexpr int kClockReceived = 1;
// The highest setting group a channel has.
constexpr std::uint16_t kLastSettingGroup = 53;

// --- The port-mode pictures ---------------------------------------------------------

// A labelled box.
void Box(QPainter &p, const QRect &r, const QString &text, const QColor &fill)
{
    p.setBrush(fill);
    p.drawRect(r);
    p.drawText(r, Qt::AlignCenter, text);
}

// An arrow along the points, its head at the last.
void Arrow(QPainter &p, const std::vector<QPoint> &points)
{
    // A single point gives no direction for the head.
    if (points.size() < 2)
        return;
    QPainterPath path(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    const QPointF tip = points.back();
    const QPointF from = points[points.size() - 2];
    // The head follows the last segment: both barbs lie 9 pixels back from the tip, turned 0.45
    // radians to either side. A level arrow ending at (184, 56) gets barbs at about (175.9, 52.1)
    // and (175.9, 59.9).
    const double angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    const double spread = 0.45;
    const double length = 9;
    QPolygonF head;
    head << tip << tip - QPointF(length * std::cos(angle - spread), length * std::sin(angle - spread))
         << tip - QPointF(length * std::cos(angle + spread), length * std::sin(angle + spread));
    // The path was drawn without a brush, so the pen's colour is set here to fill the head;
    // otherwise it would be hollow.
    p.setBrush(p.pen().color());
    p.drawPolygon(head);
}

} // namespace

// Draws the picture on demand from its name. An unknown or empty name gives a null pixmap, which
// PortRefresh takes as "no picture".
QPixmap PortModePicture(const QString &name)
{
    enum { Normal, Loopback, Transparent, Overwrite, Analyzed } kind;
    if (name == QLatin1String("BM_NORMAL"))
        kind = Normal;
    else if (name == QLatin1String("BM_LOOPBACK"))
        kind = Loopback;
    else if (name == QLatin1String("BM_THROUGH_TRANSPARENT"))
        kind = Transparent;
    else if (name == QLatin1String("BM_THROUGH_OVERWRITE"))
        kind = Overwrite;
    else if (name == QLatin1String("BM_THROUGH_ANALYZED"))
        kind = Analyzed;
    else
        return {};

    QPixmap picture(kPictureSize);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    const QColor unit(0xDC, 0xE8, 0xF4);
    const QColor part(0xFF, 0xF0, 0xC8);
    // The tester on the left, the line's two fibres on the right.
    const QRect tester(8, 8, 96, 158);
    Box(p, tester, QString(), unit);
    p.drawText(QRect(8, 10, 96, 20), Qt::AlignCenter, QStringLiteral("Tester"));
    const QRect tx(22, 40, 68, 34);
    const QRect rx(22, 118, 68, 34);
    // The outgoing line runs at the height of the Tx box and the incoming one at that of the Rx
    // box: rows 40 to 73 give 56, rows 118 to 151 give 134.
    const int outY = tx.center().y();
    const int inY = rx.center().y();
    const int edge = kPictureSize.width() - 6;
    switch (kind) {
    case Normal:
        Box(p, tx, QStringLiteral("Tx"), part);
        Box(p, rx, QStringLiteral("Rx"), part);
        Arrow(p, {{tx.right(), outY}, {edge, outY}});
        Arrow(p, {{edge, inY}, {rx.right(), inY}});
        break;
    case Loopback:
        Box(p, tx, QStringLiteral("Tx"), part);
        Box(p, rx, QStringLiteral("Rx"), part);
        Arrow(p, {{edge, inY}, {rx.right(), inY}});
        // The upright stands at x = 89 + 20 = 109, just right of the tester's frame, which ends at
        // 103, so the signal visibly turns round outside Tx.
        Arrow(p, {{rx.right() + 20, inY}, {rx.right() + 20, outY}, {edge, outY}});
        break;
    case Transparent:
    case Overwrite:
    case Analyzed: {
        const QRect through(22, 70, 68, 26);
        Box(p, through,
            kind == Overwrite  ? QStringLiteral("OH")
            : kind == Analyzed ? QStringLiteral("Rx")
                               : QString(),
            part);
        // The incoming line enters the box from below and the next arrow leaves from its top,
        // which keeps the text inside free of lines.
        Arrow(p, {{edge, inY}, {through.center().x(), inY}, {through.center().x(), through.bottom()}});
        Arrow(p, {{through.center().x(), through.top()}, {through.center().x(), outY}, {edge, outY}});
        break;
    }
    }
    return picture;
}

// An invalid result shows as a dash, whatever the value holds; a valid 12.5 shows as "12.5000".
// The cast is needed because QString::number has no long double form.
QString GmpValueText(bool valid, long double value)
{
    return valid ? QString::number(static_cast<double>(value), 'f', 4) : QStringLiteral("-");
}

TForm_PortSetting::TForm_PortSetting(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

// The object names given here are the keys that InitControls and the refreshes pass to Control(),
// so a renamed control must be changed in both places. Controls that depend on the client start
// hidden or are switched by the first refresh.
void TForm_PortSetting::FormCreate()
{
    using dialog::NewLabel;
    using dialog::NewStyledButton;
    using framework::ui::btSelect;
    using framework::ui::btToggle;
    setObjectName(QStringLiteral("Form_PortSetting"));
    setWindowTitle(QStringLiteral("Port/Clock"));
    setFixedSize(kDlgPortSettingClientWidth, kDlgPortSettingClientHeight);
    for (TQvPanelButton *b : {CmdOK(), CmdApply(), CmdCancel()})
        b->move(kDlgPortSettingClientWidth - 102, b->y());

    NewLabel(this, "LblPort", QStringLiteral("Port"), {16, 0, 160, 16});
    NewLabel(this, "LblMode", QStringLiteral("Mode"), {16, 16, 160, kDlgPortSettingRowHeight});
    NewStyledButton(this, "BtnMode", QString(), {180, 16, 190, kDlgPortSettingRowHeight}, btSelect);
    QWidget *through = dialog::NewPanel(this, "GrpThrough", {16, 60, 360, 130});
    NewLabel(through, "LblThrough", QStringLiteral("Through"), {0, 0, 160, kDlgPortSettingRowHeight});
    NewStyledButton(through, "BtnThroughType", QString(), {164, 0, 190, kDlgPortSettingRowHeight}, btSelect);
    NewStyledButton(through, "BtnOverwriteType", QString(), {164, 44, 190, kDlgPortSettingRowHeight},
                    btSelect);
    auto *position = dialog::NewButton(through, "BtnOverwritePosition", QString(),
                                       {164, 88, 190, kDlgPortSettingRowHeight});
    connect(position, &TQvButtonBase::OnClick, this, [this] { BtnOverwritePositionClick(); });
    auto *picture = NewLabel(this, "PicThroughMode", QString(), {QPoint(384, 16), kPictureSize});
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    NewLabel(this, "LblGFEC", QStringLiteral("GFEC Encode"), {16, kTopGfec, 160, kDlgPortSettingRowHeight});
    NewStyledButton(this, "BtnGFEC", QString(), {180, kTopGfec, 120, kDlgPortSettingRowHeight}, btToggle);
    NewLabel(this, "LblRxGFEC", QStringLiteral("GFEC Decode"),
             {16, kTopRxGfec, 160, kDlgPortSettingRowHeight});
    NewStyledButton(this, "BtnRxGFEC", QString(), {180, kTopRxGfec, 120, kDlgPortSettingRowHeight}, btToggle);
    QLabel *autoNego = NewLabel(this, "LblAutoNego", QStringLiteral("GbE Auto Negotiation"),
                                {16, kTopAutoNego, 160, kDlgPortSettingRowHeight});
    // This caption is fitted to 158 pixels, two less than its label, so that it is not cut off.
    framework::ui::FitFontToWidth(*autoNego, autoNego->text(), autoNego->width() - 2);
    autoNego->hide();
    NewStyledButton(this, "BtnAutoNego", QString(), {180, kTopAutoNego, 120, kDlgPortSettingRowHeight},
                    btToggle)
        ->hide();

    const int x = kClockLeft;
    NewLabel(this, "LblClock", QStringLiteral("Clock"), {x, 0, 160, 16});
    NewLabel(this, "LblOffset", QStringLiteral("Frequency Offset"), {x, 16, 220, kDlgPortSettingRowHeight});
    QLineEdit *offset = dialog::NewEdit(this, "EditOffset", {x + 224, 16, 90, kDlgPortSettingRowHeight});
    // Read-only blocks direct typing; the field gets its value through the parameter link made in
    // InitControls.
    offset->setReadOnly(true);
    NewLabel(this, "LblOffsetUnit", QStringLiteral("ppm"), {x + 320, 16, 40, kDlgPortSettingRowHeight});
    NewLabel(this, "LblClockSource", QStringLiteral("Clock Source"), {x, 56, 220, kDlgPortSettingRowHeight});
    NewStyledButton(this, "BtnClockSource", QString(), {x + 224, 56, 220, kDlgPortSettingRowHeight},
                    btSelect);
    // Occupies the same rectangle as BtnClockSource. InitControls shows exactly one of the two.
    NewLabel(this, "TxtClockSource", QString(), {x + 224, 56, 220, kDlgPortSettingRowHeight})->hide();
    NewLabel(this, "LblRefOutput", QStringLiteral("Tx Reference Clock Output"),
             {x, 96, 220, kDlgPortSettingRowHeight});
    NewStyledButton(this, "BtnRefOutput", QString(), {x + 224, 96, 130, kDlgPortSettingRowHeight}, btSelect);
    NewLabel(this, "Lbl10MOutput", QStringLiteral("10 MHz Output"), {x, 136, 220, kDlgPortSettingRowHeight});
    NewStyledButton(this, "Btn10MOutput", QString(), {x + 224, 136, 220, kDlgPortSettingRowHeight}, btSelect);

    QWidget *payload = dialog::NewPanel(this, "GrpPayloadOffset", {x, 176, 450, 112});
    payload->hide();
    NewLabel(payload, "LblPayloadOffset", QStringLiteral("Payload Offset"),
             {0, 0, 200, kDlgPortSettingRowHeight});
    // Builds one line of the payload panel, so that the high and low rows share their columns. The
    // unit and heading labels get an empty name because nothing looks them up later.
    const auto row = [](QWidget *parent, int top, const char *label, const QString &caption, const char *edit,
                        const char *cm, const char *cnd) {
        NewLabel(parent, label, caption, {0, top, 56, kDlgPortSettingRowHeight});
        QLineEdit *e = dialog::NewEdit(parent, edit, {60, top, 70, kDlgPortSettingRowHeight});
        e->setReadOnly(true);
        NewLabel(parent, "", QStringLiteral("ppm"), {134, top, 36, kDlgPortSettingRowHeight});
        NewLabel(parent, "", QStringLiteral("Cm"), {174, top, 30, kDlgPortSettingRowHeight});
        NewLabel(parent, cm, QString(), {204, top, 110, kDlgPortSettingRowHeight})
            ->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        NewLabel(parent, "", QStringLiteral("CnD"), {320, top, 36, kDlgPortSettingRowHeight});
        NewLabel(parent, cnd, QString(), {356, top, 90, kDlgPortSettingRowHeight})
            ->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    };
    row(payload, 38, "LblPayloadOffsetH", QStringLiteral("High"), "EditPayloadOffsetH", "TxtCmValueH",
        "TxtCndValueH");
    // Being a child of the payload panel, the low row disappears with it, whatever its own
    // visibility is.
    QWidget *low = dialog::NewPanel(payload, "GrpPayloadOffsetL", {0, 76, 450, 36});
    low->hide();
    row(low, 0, "LblPayloadOffsetL", QStringLiteral("Low"), "EditPayloadOffsetL", "TxtCmValueL",
        "TxtCndValueL");
}

bool TForm_PortSetting::Linked(std::uint16_t id) const
{
    return ParamLinks().FindFromID(id) != nullptr;
}

// Gives the value as edited in the dialog, not the stored parameter. An unlinked parameter reads
// as 0, which stands for normal mode, transparent through and the internal clock, so the refreshes
// need no special case for it.
std::int64_t TForm_PortSetting::Edited(std::uint16_t id) const
{
    return Linked(id) ? ParamLinks().GetIntValue(id) : 0;
}

void TForm_PortSetting::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // Links from an earlier initialisation are dropped before new ones are added to the same
    // controls.
    links.Clear();
    // A parameter the channel does not have gets no link; Linked() then reports false and
    // PortRefresh hides the rows that depend on it.
    const auto link = [&](std::uint16_t id, const char *control) {
        if (framework::TParameter *p = params.FindFromID(id))
            links.AddLink(*p, *Control(control));
    };
    link(ID_PORT_MODE, "BtnMode");
    link(ID_THROUGH_TYPE, "BtnThroughType");
    link(ID_OVERWRITE_TYPE, "BtnOverwriteType");
    // The parameters count from 0 and the dialog from 1: a stored 0 and 7 become row 1, column 8.
    // StoreValues takes the 1 off again.
    FOverwriteRow = static_cast<int>(params.GetIntValue(ID_OVERWRITE_ROW, 0)) + 1;
    FOverwriteCol = static_cast<int>(params.GetIntValue(ID_OVERWRITE_COLUMN, 0)) + 1;
    link(ID_GFEC_ENCODE, "BtnGFEC");
    link(ID_AUTO_NEGOTIATION, "BtnAutoNego");
    link(ID_GFEC_DECODE, "BtnRxGFEC");
    link(ID_FREQUENCY_OFFSET, "EditOffset");
    link(ID_CLOCK_SOURCE, "BtnClockSource");
    link(ID_REFCLK_OUTPUT, "BtnRefOutput");
    link(ID_10MHZ_OUTPUT, "Btn10MOutput");

    // A single source is shown as text: there is nothing to choose.
    const auto *clock = dynamic_cast<const framework::TListParameter *>(params.FindFromID(ID_CLOCK_SOURCE));
    const bool single = clock != nullptr && clock->ListCount() == 1;
    Control("BtnClockSource")->setVisible(!single);
    Control("TxtClockSource")->setVisible(single);
    if (single)
        Control<QLabel>("TxtClockSource")->setText(QString::fromStdString(clock->ListItem(0)));
    // The values at opening are the reference against which StoreValues detects a changed clock
    // source or 10 MHz output.
    FCurrentClockSource = params.GetIntValue(ID_CLOCK_SOURCE, 0);
    FCurrentClock10MH = params.GetIntValue(ID_10MHZ_OUTPUT, 0);
    FStoredClockSource = FCurrentClockSource;

    if (IsLayerValid(mlGmp))
        link(ID_PAYLOAD_OFFSET_HIGH, "EditPayloadOffsetH");
    if (IsLayerValid(mlGmpL))
        link(ID_PAYLOAD_OFFSET_LOW, "EditPayloadOffsetL");
    // The "High" caption is only needed where a low row exists to tell it from.
    Control("LblPayloadOffsetH")->setVisible(IsLayerValid(mlGmpL));

    // The GbE client keeps every row; the 100GbE client has no decoder row.
    const TMappingClientType client = GetClientType();
    // A height of 300 ends above the GFEC decoder row and 344 above the auto negotiation row. The
    // payload panel ends at 176 + 112 = 288 and so fits in all three heights.
    setFixedHeight(client == mc1GbE     ? kDlgPortSettingClientHeight
                   : client == mc100GbE ? kTopRxGfec
                                        : kTopAutoNego);

    links.ShowValues();
    links.SetOnChange([this](TParamLink &l) { ParamChange(l); });
    // Must come before PortRefresh: with the stored condition already in place, the first refresh
    // sees no change and leaves the stored GFEC settings alone.
    FThroughCond = GetThroughCondition(params);
    PortRefresh();
    ClockSourceRefresh();
    OverwriteCaption();
    PayloadRefresh();
}

void TForm_PortSetting::ParamChange(TParamLink &link)
{
    switch (link.ID()) {
    case ID_PORT_MODE:
    case ID_THROUGH_TYPE:
    case ID_OVERWRITE_TYPE:
        PortRefresh();
        break;
    case ID_CLOCK_SOURCE:
        ClockSourceRefresh();
        break;
    case ID_FREQUENCY_OFFSET:
    case ID_PAYLOAD_OFFSET_HIGH:
    case ID_PAYLOAD_OFFSET_LOW:
        PayloadRefresh();
        break;
    // The GFEC toggles end here, so SetToggle, called from within PortRefresh, cannot lead back
    // into it.
    default:
        break;
    }
}

// Does nothing when the parameter has no list link.
void TForm_PortSetting::SetToggle(std::uint16_t id, bool on)
{
    if (auto *l = dynamic_cast<TParamLink_List *>(ParamLinks().FindFromID(id)))
        l->SelectValue(on ? 1 : 0);
}

// Brings the rest of the dialog into line with the port mode, through type and overwrite type: the
// clock source first, then the GFEC toggles, the visible rows and the picture. It also remembers
// the through condition for the next call.
void TForm_PortSetting::PortRefresh()
{
    const int mode = static_cast<int>(Edited(ID_PORT_MODE));
    const bool through = mode == kModeThrough;
    Control("GrpThrough")->setVisible(through);

    bool sourceChanged = false;
    if (auto *clock = dynamic_cast<TParamLink_List *>(ParamLinks().FindFromID(ID_CLOCK_SOURCE))) {
        auto &items = static_cast<framework::TListParameter &>(clock->Parameter());
        const int received = items.IndexOfValue(kClockReceived);
        if (received >= 0) {
            // Loopback cannot use the received clock, so its entry is disabled there and enabled
            // again in the other modes. AdjustSelection reports whether the selection had to move.
            items.SetItemEnabled(received, mode != kModeLoopback);
            sourceChanged = clock->AdjustSelection(-1);
        }
        if (through) {
            if (received >= 0 && clock->CurrentValue() != received) {
                clock->SelectValue(kClockReceived);
                sourceChanged = true;
            }
            // Through mode leaves the clock source no choice, so the button is locked until
            // another mode is selected.
            clock->SetEnabled(false);
        } else {
            clock->SetEnabled(true);
        }
    }
    // The frequency offset's enabled state and the GMP values depend on the source, so they follow
    // when it was moved here.
    if (sourceChanged)
        ClockSourceRefresh();

    const TThroughCondition cond = ThroughConditionOf(mode, static_cast<int>(Edited(ID_THROUGH_TYPE)),
                                                      static_cast<int>(Edited(ID_OVERWRITE_TYPE)));
    // The GFEC toggles are preset only when the condition changes. Going to analyzed switches
    // encoder and decoder off; a later refresh under the same condition keeps what the user has
    // set since.
    const bool changed = cond != FThroughCond;
    const bool encoder = cond != tcTransparent;
    Control("BtnGFEC")->setVisible(encoder);
    Control("LblGFEC")->setVisible(encoder);
    if (encoder && changed)
        SetToggle(ID_GFEC_ENCODE, cond != tcAnalyzed);
    // Decoding is preset to off for transparent and analyzed through and to on otherwise. Without
    // the parameter, the row is hidden.
    const bool decoder = Linked(ID_GFEC_DECODE);
    Control("BtnRxGFEC")->setVisible(decoder);
    Control("LblRxGFEC")->setVisible(decoder);
    if (decoder && changed)
        SetToggle(ID_GFEC_DECODE, cond != tcTransparent && cond != tcAnalyzed);

    // Auto negotiation and the payload offsets are hidden in through mode, even where their
    // parameters exist.
    const bool nego = Linked(ID_AUTO_NEGOTIATION) && !through;
    Control("BtnAutoNego")->setVisible(nego);
    Control("LblAutoNego")->setVisible(nego);
    Control("GrpPayloadOffset")->setVisible(Linked(ID_PAYLOAD_OFFSET_HIGH) && !through);
    Control("GrpPayloadOffsetL")->setVisible(Linked(ID_PAYLOAD_OFFSET_LOW) && !through);

    if (mode == kModeNormal) {
        FPictureName = QStringLiteral("BM_NORMAL");
    } else if (mode == kModeLoopback) {
        FPictureName = QStringLiteral("BM_LOOPBACK");
    } else {
        const int type = static_cast<int>(Edited(ID_THROUGH_TYPE));
        FPictureName = type == kThroughTransparent ? QStringLiteral("BM_THROUGH_TRANSPARENT")
                       : type == kThroughAnalyzed  ? QStringLiteral("BM_THROUGH_ANALYZED")
                       : type == kThroughOverwrite ? QStringLiteral("BM_THROUGH_OVERWRITE")
                                                   : QString();
        // These two buttons are set only in this branch; in the other modes their parent panel is
        // hidden anyway.
        const bool overwrite = type == kThroughOverwrite;
        Control("BtnOverwriteType")->setVisible(overwrite);
        Control("BtnOverwritePosition")
            ->setVisible(overwrite && Edited(ID_OVERWRITE_TYPE) == kOverwriteOneByte);
    }
    const QPixmap picture = PortModePicture(FPictureName);
    // Keeps the name and the picture consistent: an unknown through type leaves both empty.
    if (picture.isNull())
        FPictureName.clear();
    Control<QLabel>("PicThroughMode")->setPixmap(picture);
    FThroughCond = cond;
}

void TForm_PortSetting::ClockSourceRefresh()
{
    // The frequency offset can be edited only with the internal clock. The state is set before
    // PayloadRefresh, which reads it to decide whether the offset counts.
    if (TParamLink *offset = ParamLinks().FindFromID(ID_FREQUENCY_OFFSET))
        offset->SetEnabled(Edited(ID_CLOCK_SOURCE) == kClockInternal);
    PayloadRefresh();
}

void TForm_PortSetting::PayloadRefresh()
{
    TGmpCmResult cm;
    const TParamLink *offset = ParamLinks().FindFromID(ID_FREQUENCY_OFFSET);
    // A disabled offset counts as 0 even though its field still shows a number: with the received
    // clock, a displayed 50 does not enter the calculation.
    cm.Ppm[0] = offset != nullptr && offset->Enabled() ? static_cast<int>(Edited(ID_FREQUENCY_OFFSET)) : 0;
    cm.Ppm[1] = static_cast<int>(Edited(ID_PAYLOAD_OFFSET_HIGH));
    cm.Ppm[2] = static_cast<int>(Edited(ID_PAYLOAD_OFFSET_LOW));
    CalcGmpCm(cm);
    // Index 0 holds the high-order result and 1 the low-order one. The labels exist even while
    // their panel is hidden, so they are filled without a check.
    Control<QLabel>("TxtCmValueH")->setText(GmpValueText(cm.Valid[0], cm.Cm[0]));
    Control<QLabel>("TxtCndValueH")->setText(GmpValueText(cm.Valid[0], cm.CnFraction[0]));
    Control<QLabel>("TxtCmValueL")->setText(GmpValueText(cm.Valid[1], cm.Cm[1]));
    Control<QLabel>("TxtCndValueL")->setText(GmpValueText(cm.Valid[1], cm.CnFraction[1]));
}

void TForm_PortSetting::OverwriteCaption()
{
    QString name;
    // An ampersand is doubled so that the button shows it instead of taking it as a shortcut mark.
    // A cell without a label leaves the name empty and only the position is shown.
    if (const TOhByteInfo *b = GetOhByte(mlOtuH, FOverwriteRow, FOverwriteCol); b != nullptr && b->Label)
        name = QString::fromStdString(b->Label->Name).replace(QLatin1Char('&'), QStringLiteral("&&"));
    Control<TQvPanelButton>("BtnOverwritePosition")
        ->setText(QStringLiteral("%1 (%2,%3)").arg(name).arg(FOverwriteRow).arg(FOverwriteCol));
}

void TForm_PortSetting::BtnOverwritePositionClick()
{
    // The picker gets copies of the position, so a cancel changes nothing. After OK only the
    // fields and the caption change; the parameters follow in StoreValues.
    TForm_OhOverwrite picker(this);
    picker.Layer = mlOtuH;
    picker.Row = FOverwriteRow;
    picker.Column = FOverwriteCol;
    if (picker.ShowModal() != framework::kModalOk)
        return;
    FOverwriteRow = picker.Row;
    FOverwriteCol = picker.Column;
    OverwriteCaption();
}

bool TForm_PortSetting::StoreValues()
{
    framework::TParamMgr &params = *Parameters();
    // The links are saved first, because the GMP update and the clock comparisons below read the
    // parameters and not the controls.
    ParamLinks().SaveValues();
    params.SetIntValue(ID_OVERWRITE_ROW, FOverwriteRow - 1);
    params.SetIntValue(ID_OVERWRITE_COLUMN, FOverwriteCol - 1);
    // isVisibleTo asks whether the panel would show within the dialog, independent of the dialog
    // itself being on screen. In through mode, or without payload offsets, the GMP group is left
    // out.
    if (Control("GrpPayloadOffset")->isVisibleTo(this)) {
        AddChangedGroup(static_cast<std::uint16_t>(SETID_GMP), false);
        // The frequency offset counts only with the internal clock, as shown.
        UpdateGmpCmParameters(params);
    }
    AddChangedGroup(static_cast<std::uint16_t>(framework::SETID_CLOCK), false);

    // The old source is the fallback, so a channel without this parameter counts as unchanged. A
    // real change resends the setting groups up to kLastSettingGroup.
    FStoredClockSource = params.GetIntValue(ID_CLOCK_SOURCE, FCurrentClockSource);
    if (FStoredClockSource != FCurrentClockSource) {
        ethernet::ResendAllForNewClockSource(*this, kLastSettingGroup);
    }
    const std::int64_t output = params.GetIntValue(ID_10MHZ_OUTPUT, FCurrentClock10MH);
    if (output != FCurrentClock10MH) {
        AddChangedParameter(ID_10MHZ_OUTPUT, false);
        FCurrentClock10MH = output;
    }
    return true;
}

bool TForm_PortSetting::ApplySettings()
{
    if (!TForm_DialogBase::ApplySettings())
        return false;
    // The reference moves on only after the base class reports success. After a failure the old
    // source stays, so the next StoreValues still sees the difference and resends the groups
    // again.
    FCurrentClockSource = FStoredClockSource;
    return true;
}

} // namespace otn
