/*
 * Builds the dialog for the APS measurement and paints the legend shown in it. The constructor
 * creates the controls without values, InitControls ties the two triggers and the threshold to
 * their parameters through links, and StoreValues writes everything back. The error-free period
 * takes a separate path: it is held in FErrorFreeValue as milliseconds, chosen from a fixed table
 * and stored without a link. InitControls has to run before StoreValues, or the default period of
 * 1 ms would be written.
 */
#include "otn/ui/DlgApsSetting.h"

#include "otn/app/OtnParams.h"
#include "otn/engine/CalcOTN.h"

#include "framework/ParamKinds.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/SettingDialogSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace otn
{

namespace
{
namespace dialog = framework::ui::dialog;

// The error-free periods offered, in milliseconds.
constexpr std::array<int, 12> kErrorFreePeriods = {1, 10, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
} // namespace

// Paints in fixed pixel coordinates with time running to the right. The three x positions start,
// stop and freeEnd are shared by the boxes, the dashed lines and the arrows, so moving one of them
// moves all that belongs to it.
QPixmap ApsLegendPicture()
{
    constexpr QSize size{580, 140};
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x30, 0x30, 0x30);
    const QColor fault(0xF0, 0x80, 0x80);
    const QColor clean(0xA0, 0xD8, 0xA0);
    // The signal: good, the interruption the switch-over makes, good again.
    const int base = 70, high = 40;
    const int start = 120, stop = 300, freeEnd = 470;
    p.setPen(QPen(ink, 2));
    // The boxes are drawn before the base line, so that the line runs over their lower edges.
    p.setBrush(fault);
    p.drawRect(QRect(QPoint(start, high), QPoint(stop, base)));
    p.setBrush(clean);
    p.drawRect(QRect(QPoint(stop, base - 8), QPoint(freeEnd, base)));
    p.drawLine(16, base, size.width() - 16, base);
    p.drawText(QRect(start, high, stop - start, base - high), Qt::AlignCenter,
               QStringLiteral("Alarm / Error"));
    // The triggers and what is measured between and after them.
    p.setPen(QPen(ink, 1, Qt::DashLine));
    // The lines reach down to y = 112, past the arrows at y = 100, so that the arrow tips end on
    // them.
    for (int x : {start, stop, freeEnd})
        p.drawLine(x, 20, x, 112);
    p.setPen(ink);
    p.drawText(QRect(start - 60, 4, 120, 16), Qt::AlignCenter, QStringLiteral("Start Trigger"));
    p.drawText(QRect(stop - 60, 4, 120, 16), Qt::AlignCenter, QStringLiteral("Stop Trigger"));
    // Draws a double arrow with its text below. The strokes of the tips lead inwards: for 120..300
    // they end at x = 126 and x = 294. from must be less than to, since the difference is also the
    // width of the text.
    const auto span = [&p](int from, int to, int y, const QString &text) {
        p.drawLine(from, y, to, y);
        for (int x : {from, to}) {
            const int d = x == from ? 6 : -6;
            p.drawLine(x, y, x + d, y - 4);
            p.drawLine(x, y, x + d, y + 4);
        }
        p.drawText(QRect(from, y + 4, to - from, 18), Qt::AlignCenter, text);
    };
    span(start, stop, 100, QStringLiteral("Switching Time"));
    span(stop, freeEnd, 100, QStringLiteral("Error Free Period"));
    return picture;
}

// The division drops a remainder: 999 gives "999ms", 1000 gives "1s" and 1500 would give "1s" too.
// The dialog passes no value above 1000.
std::string FormatPeriodMs(int ms)
{
    return ms < 1000 ? std::to_string(ms) + "ms" : std::to_string(ms / 1000) + "s";
}

// The controls must exist before InitControls runs, because it uses their pointers unchecked.
TForm_ApsSetting::TForm_ApsSetting(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

void TForm_ApsSetting::FormCreate()
{
    setObjectName(QStringLiteral("Form_ApsSetting"));
    setWindowTitle(QStringLiteral("APS Settings"));
    setFixedSize(712, 388);
    const int left = 16, value = 280;
    dialog::NewLabel(this, "LblMode", QStringLiteral("Mode"), {left, 16, 260, 30});
    dialog::NewLabel(this, "TxtMode", QStringLiteral("Repeat"), {value, 16, 200, 30});
    FLblStartTrigger = dialog::NewLabel(this, "LblStartTrigger", QString(), {left, 54, 260, 35});
    FBtnStartTrigger = dialog::NewStyledButton(this, "BtnStartTrigger", QString(), {value, 54, 200, 35},
                                               framework::ui::btSelect);
    FLblStopTrigger = dialog::NewLabel(this, "LblStopTrigger", QString(), {left, 98, 260, 35});
    FBtnStopTrigger = dialog::NewStyledButton(this, "BtnStopTrigger", QString(), {value, 98, 200, 35},
                                              framework::ui::btSelect);
    dialog::NewLabel(this, "LblErrorFree", QStringLiteral("Error Free Period"), {left, 142, 260, 35});
    FBtnErrorFree = dialog::NewStyledButton(this, "BtnErrorFree", QString(), {value, 142, 200, 35},
                                            framework::ui::btSelect);
    dialog::NewLabel(this, "LblThreshold", QStringLiteral("Threshold"), {left, 188, 260, 30});
    FEditThreshold = dialog::NewEdit(this, "EditThreshold", {value, 188, 120, 30});
    // The threshold is only shown here; its text comes from the link made in InitControls.
    FEditThreshold->setReadOnly(true);
    dialog::NewLabel(this, "LblThresholdUnit", QStringLiteral("ms"), {value + 126, 188, 40, 30});
    // Only this button gets a handler of its own. The trigger buttons are served by their
    // parameter links.
    connect(FBtnErrorFree, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnErrorFreeClick(); });
    const QPixmap legend = ApsLegendPicture();
    // The label takes its size from the picture, so the legend is neither cut nor padded. With 232
    // + 140 = 372 it ends above the dialog's height of 388.
    FPicLegend = dialog::NewLabel(this, "PicLegend", QString(), {QPoint(left, 232), legend.size()});
    FPicLegend->setPixmap(legend);
}

void TForm_ApsSetting::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    std::string layer;
    GetLayerName(mlOtuH, layer);
    FLblStartTrigger->setText(QString::fromStdString("Start Trigger (" + layer + ")"));
    FLblStopTrigger->setText(QString::fromStdString("Stop Trigger (" + layer + ")"));
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // Old links go first, so that a repeated call does not tie a control twice.
    links.Clear();
    links.AddLink(dialog::RequireParam(params, ID_APS_START_TRIGGER), *FBtnStartTrigger);
    links.AddLink(dialog::RequireParam(params, ID_APS_STOP_TRIGGER), *FBtnStopTrigger);
    links.AddLink(dialog::RequireParam(params, ID_APS_THRESHOLD), *FEditThreshold);
    links.ShowValues();
    dialog::RequireParam(params, ID_APS_ERROR_FREE);
    // Keeps the number within the offered span and makes the cast to int lossless: 0 becomes 1 and
    // 5000 becomes 1000. A value between the offers, such as 250, is kept and shown as "250ms".
    FErrorFreeValue =
        static_cast<int>(std::clamp<std::int64_t>(params.GetIntValue(ID_APS_ERROR_FREE, 1), 1, 1000));
    FBtnErrorFree->setText(QString::fromStdString(FormatPeriodMs(FErrorFreeValue)));
}

// Lets the user pick from a temporary list parameter that belongs to no manager. The choice goes
// into FErrorFreeValue and the button text only; the real parameter changes in StoreValues.
void TForm_ApsSetting::BtnErrorFreeClick()
{
    std::vector<std::string> items;
    for (int ms : kErrorFreePeriods)
        items.push_back(FormatPeriodMs(ms));
    framework::TListParameter period(0, "Error Free Period", items, 0, 1, {});
    // A value that is not in the table, such as 250, preselects the first entry. The field itself
    // changes only when the selection is confirmed.
    const auto *at = std::find(kErrorFreePeriods.begin(), kErrorFreePeriods.end(), FErrorFreeValue);
    int index =
        at != kErrorFreePeriods.end() ? static_cast<int>(std::distance(kErrorFreePeriods.begin(), at)) : 0;
    period.SetSelectedIndex(index);
    if (!framework::ui::EditListParameter(this, period, index, false, 0))
        return;
    // The items were built in table order, so the index leads straight back to the milliseconds: 5
    // is 400 ms and 11 is 1000 ms. The check keeps the access inside the table.
    if (index < 0 || index >= static_cast<int>(kErrorFreePeriods.size()))
        return;
    FErrorFreeValue = kErrorFreePeriods[static_cast<std::size_t>(index)];
    FBtnErrorFree->setText(QString::fromStdString(FormatPeriodMs(FErrorFreeValue)));
}

// The period has no link, so SaveValues does not cover it and it is written separately.
bool TForm_ApsSetting::StoreValues()
{
    ParamLinks().SaveValues();
    Parameters()->SetIntValue(ID_APS_ERROR_FREE, FErrorFreeValue);
    return true;
}

} // namespace otn
