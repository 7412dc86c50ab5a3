/*
 * Runs a modal picker in which mode buttons switch between an alarm page, an error page and an
 * empty page. SetParameters fills a frame on each of the first two pages from the list parameters,
 * so it has to run before ShowModal for there to be items to pick. A click on an item stores its
 * Id in the frame and then closes the dialog through OnButtonClick. The caller reads the result
 * through TypeOf, where the flag set by "Off" takes precedence over the values the frames still
 * hold.
 */
#include "otn/ui/DlgErrorAlarmTypeSel.h"

#include "otn/app/OtnParams.h"
#include "otn/engine/CalcOTN.h"

#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/DialogControls.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>

#include <algorithm>

namespace otn
{

namespace dialog = framework::ui::dialog;
using framework::ui::TQvPanelButton;

namespace
{
constexpr int kDlgErrorAlarmTypeSelClientWidth = 1050;
constexpr int kDlgErrorAlarmTypeSelClientHeight = 653;
constexpr int kModePanelHeight = 64;
constexpr int kFrameGap = 10;
constexpr int kLabelLeft = 8;
} // namespace

// ------------------------------------------------------------------ the frame

TFrame_CategorySelection::TFrame_CategorySelection(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("Frame_CategorySelection"));
}

void TFrame_CategorySelection::SetButtonsPerRow(int count)
{
    // At least one column is kept, so a count of 0 or less becomes 1. The layout is then replaced
    // by a fresh one, which knows nothing of rows placed earlier.
    FButtonsPerRow = std::max(1, count);
    FLayout = ethernet::TCategoryGridLayout(FButtonsPerRow, kButtonHeight);
}

void TFrame_CategorySelection::AddCategory(const std::string &caption)
{
    const int top = FLayout.AddHeading();
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(caption));
    QFont bold = font();
    bold.setBold(true);
    label->setFont(bold);
    label->adjustSize();
    label->move(kLabelLeft, top);
    // The widest heading decides where the button columns begin. EndUpdate reads it once the
    // captions are in.
    FLabelWidth = std::max(FLabelWidth, label->width());
    FHeadings.push_back(label);
}

void TFrame_CategorySelection::AddButton(const std::string &caption, int id)
{
    auto *b = new TSelectButton(this);
    const QString text = QString::fromStdString(caption);
    // Qt reads a single "&" in a button text as a shortcut mark, so it is doubled to show as
    // itself. The plain text is kept for measuring below, as only one "&" is drawn.
    b->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    b->setObjectName(QStringLiteral("BtnSelect%1").arg(FButtons.size()));
    b->SetStyle(framework::ui::btSelect);
    b->Id = id;
    b->setProperty("Tag", id);
    // The layout sets the button's column and returns the top of its row.
    const int top = FLayout.AddButton(b->Column);
    const int need =
        b->fontMetrics().horizontalAdvance(text) + 2 * dialog::kBorderSize + 4 * dialog::kEdgeSize;
    // The shared width only grows: a long caption widens the whole grid, and short ones leave it
    // at 120 or more.
    FButtonWidth = std::max({FButtonWidth, need, kDefaultButtonWidth});
    // Only the top is final here. The x position and the width wait for EndUpdate, because a later
    // caption may still widen the buttons.
    b->setGeometry(0, top, FButtonWidth, kButtonHeight);
    connect(b, &TQvPanelButton::OnClick, this, [this, b] {
        // The value has to be stored before the callback runs, as the callback ends the dialog and
        // the caller then reads SelectedValue.
        FSelectedValue = b->Id;
        if (OnButtonClick)
            OnButtonClick();
    });
    FButtons.push_back(b);
}

void TFrame_CategorySelection::EndUpdate()
{
    // Places the buttons once both widths are known. With a heading width of 100 and buttons of
    // 120, column 2 starts at 2 * 130 + 100 + 24 = 384.
    for (TSelectButton *b : FButtons)
        b->setGeometry(b->Column * (FButtonWidth + kFrameGap) + FLabelWidth + 24, b->y(), FButtonWidth,
                       kButtonHeight);
    setMinimumSize((FButtonWidth + kFrameGap) * FButtonsPerRow + FLabelWidth + 32, FLayout.ContentHeight());
    resize(minimumSize());
}

TFrame_CategorySelection::TSelectButton *TFrame_CategorySelection::GetActiveButton() const
{
    // The first match wins if an Id stands under more than one heading. A selected value without a
    // button gives null, and ShowModal then leaves the focus alone.
    for (TSelectButton *b : FButtons)
        if (b->Id == FSelectedValue)
            return b;
    return nullptr;
}

// ------------------------------------------------------------------ the picker

TForm_ErrorAlarmTypeSel::TForm_ErrorAlarmTypeSel(QWidget *owner) : TForm_DialogBase(owner)
{
    setObjectName(QStringLiteral("Form_ErrorAlarmTypeSel"));
    setWindowTitle(QStringLiteral("Error/Alarm Type"));
    setFixedSize(kDlgErrorAlarmTypeSelClientWidth, kDlgErrorAlarmTypeSelClientHeight);
    // The base buttons are not needed: an item click, "Off" and Esc each call done() themselves.
    CmdOK()->hide();
    CmdApply()->hide();
    CmdCancel()->hide();
    auto *grp = new QWidget(this);
    grp->setObjectName(QStringLiteral("GrpMode"));
    grp->setGeometry(0, 0, kDlgErrorAlarmTypeSelClientWidth, kModePanelHeight);
    const char *names[] = {"BtnAlarm", "BtnError", "BtnOff"};
    const char *captions[] = {"Alarm", "Error", "Off"};
    // The tag is both the index in FModeButtons and the page index in FTypePages, so names,
    // captions and pages must stay in the same order. The buttons start at x = 16, 152 and 288.
    for (int tag = 0; tag < 3; ++tag) {
        TQvPanelButton *b =
            dialog::NewStyledButton(grp, names[tag], QString::fromLatin1(captions[tag]),
                                    QRect(16 + tag * 136, 12, 120, 40), framework::ui::btToggle);
        b->setProperty("Tag", tag);
        FModeButtons[static_cast<std::size_t>(tag)] = b;
        if (tag < 2)
            connect(b, &TQvPanelButton::OnClick, this, [this, tag] { BtnModeClick(tag); });
        else
            connect(b, &TQvPanelButton::OnClick, this, [this] { BtnOffClick(); });
    }
    FTypePages = new QStackedWidget(this);
    FTypePages->setObjectName(QStringLiteral("TypePages"));
    FTypePages->setGeometry(0, kModePanelHeight, kDlgErrorAlarmTypeSelClientWidth,
                            kDlgErrorAlarmTypeSelClientHeight - kModePanelHeight);
    const char *pages[] = {"PageAlarm", "PageError", "PageOff"};
    for (const char *name : pages) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        FTypePages->addWidget(page);
    }
    // Only the alarm and error pages get a frame. FFrame has no entry for page 2, so a mode must
    // be checked to be below 2 before it is used as an index there.
    for (int i = 0; i < 2; ++i) {
        auto *frame = new TFrame_CategorySelection(FTypePages->widget(i));
        frame->SetButtonsPerRow(i == 0 ? 8 : 5);
        frame->OnButtonClick = [this] { done(framework::kModalOk); };
        FFrame[static_cast<std::size_t>(i)] = frame;
    }
}

void TForm_ErrorAlarmTypeSel::SetParameters(framework::TParamMgr &params)
{
    TForm_DialogBase::SetParameters(params);
    // The cast gives null when the parameter is absent or is not a list. Its frame then stays
    // empty and TypeOf answers -1 for it.
    FTypeParam[0] = dynamic_cast<framework::TListParameter *>(params.FindFromID(ID_ALARM_TYPE));
    FTypeParam[1] = dynamic_cast<framework::TListParameter *>(params.FindFromID(ID_ERROR_TYPE));
    const TThroughCondition cond = GetThroughCondition(params);
    for (std::size_t f = 0; f < 2; ++f) {
        const framework::TListParameter *list = FTypeParam[f];
        if (list == nullptr)
            continue;
        for (int l = 0; l < kMappingLayerCount; ++l) {
            const auto layer = static_cast<TMappingLayer>(l);
            TCodeSet codes;
            if (f == 0)
                GetAlarmTypesOfLayer(layer, cond, codes);
            else
                GetErrorTypesOfLayer(layer, cond, codes);
            // A layer that offers nothing under this through condition gets no heading either.
            if (codes == TCodeSet{})
                continue;
            std::string name;
            ErrorAlarmLayerName(layer, name);
            FFrame[f]->AddCategory(name);
            // The buttons follow the order of the list parameter, not of the code set. A code
            // without a list item gets no button.
            for (int i = 0; i < list->ListCount(); ++i)
                if (codes.Contains(list->ItemValue(i)))
                    FFrame[f]->AddButton(list->ListItem(i), list->ItemValue(i));
        }
    }
    // Each frame is aligned to its page's client area: it takes the page's
    // size whatever width its rows ask for (their buttons end inside it).
    for (TFrame_CategorySelection *frame : FFrame) {
        frame->EndUpdate();
        // EndUpdate has just set a minimum size from the rows. It must be cleared first, or Qt
        // would not let setGeometry make the frame smaller than that.
        frame->setMinimumSize(0, 0);
        frame->setGeometry(0, 0, FTypePages->width(), FTypePages->height());
    }
    SetMode(0);
}

int TForm_ErrorAlarmTypeSel::Mode() const
{
    if (FModeButtons[0]->Checked())
        return 0;
    if (FModeButtons[1]->Checked())
        return 1;
    return 0;
}

void TForm_ErrorAlarmTypeSel::SetMode(int mode)
{
    // Out-of-range modes are pulled in, so 5 shows the "Off" page. The loop then leaves just the
    // button of that mode checked, as in a radio group.
    mode = std::clamp(mode, 0, 2);
    for (int tag = 0; tag < 3; ++tag)
        FModeButtons[static_cast<std::size_t>(tag)]->SetChecked(tag == mode);
    FTypePages->setCurrentIndex(mode);
}

int TForm_ErrorAlarmTypeSel::TypeOf(int index) const
{
    // Tested first, so "Off" gives 0 even where the parameter is missing and -1 would otherwise be
    // returned.
    if (FOffPushed)
        return 0;
    if (FTypeParam[static_cast<std::size_t>(index)] == nullptr)
        return -1;
    return FFrame[static_cast<std::size_t>(index)]->SelectedValue();
}

int TForm_ErrorAlarmTypeSel::ShowModal()
{
    const int mode = FTypePages->currentIndex();
    if (mode < 2)
        if (auto *b = FFrame[static_cast<std::size_t>(mode)]->GetActiveButton())
            b->setFocus();
    // Cleared for each showing. Otherwise an "Off" from an earlier run would hide the item chosen
    // in this one.
    FOffPushed = false;
    return TForm_DialogBase::ShowModal();
}

void TForm_ErrorAlarmTypeSel::BtnModeClick(int tag)
{
    SetMode(tag);
}

void TForm_ErrorAlarmTypeSel::BtnOffClick()
{
    SetMode(2);
    // The frames keep their selected values; the flag alone makes both types read as 0.
    FOffPushed = true;
    done(framework::kModalOk);
}

void TForm_ErrorAlarmTypeSel::keyPressEvent(QKeyEvent *event)
{
    // Esc cancels only without Shift, Ctrl or Alt. Other modifiers, such as the keypad one, are
    // outside the mask and do not matter.
    const Qt::KeyboardModifiers shifts = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (event->key() == Qt::Key_Escape && (event->modifiers() & shifts) == 0) {
        done(framework::kModalCancel);
        return;
    }
    TForm_DialogBase::keyPressEvent(event);
}

} // namespace otn
