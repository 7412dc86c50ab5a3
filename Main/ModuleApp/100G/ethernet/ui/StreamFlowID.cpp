/*
 * Lets the user switch test frames on or off and set a flow id for each of 16 streams, in a modal
 * window that works only on its own copy. The constructor lays out all rows from one template row
 * and starts them at Off and 0, so a caller fills in its values through the setters, runs
 * ShowModal and reads the getters back after OK. The toggle button itself holds the test frame
 * flag, while the flow id lives in an array and the edit only shows it. Presets and single edits
 * all go through the same two setters, which keep state and display in step.
 */
#include "ui/StreamFlowID.h"

#include "ui/DialogControls.h"

#include "framework/ParamKinds.h"
#include "framework/ui/FormInterfaces.h"
#include "framework/ui/ParamLink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace ethernet
{

using dialog::NewButton;
using dialog::NewLabel;
using framework::ui::TQvButtonBase;
using framework::ui::TQvPanelButton;

namespace
{

// Upper limit of a flow id; the sequential preset wraps to 0 after it.
constexpr std::uint32_t kMaxFlowID = 65535;

// The template row and the spacer that gives the size of one row.
constexpr int kRowLeft = 16;
constexpr int kRowTop = 40;
constexpr int kRowWidth = 310;
constexpr int kStreamFlowIDRowHeight = 40;
// Five pixels less than the row height, which leaves the gap between neighbouring rows.
constexpr int kStreamFlowIDControlHeight = 35;

} // namespace

TForm_StreamFlowID::TForm_StreamFlowID(QWidget *owner) : QDialog(nullptr), FOwner(owner)
{
    FormCreate();
}

TForm_StreamFlowID::~TForm_StreamFlowID() = default;

void TForm_StreamFlowID::FormCreate()
{
    setObjectName(QStringLiteral("Form_StreamFlowID"));
    setWindowTitle(QStringLiteral("Test Frame"));

    FGrpFlowID = new QWidget(this);
    FGrpFlowID->setObjectName(QStringLiteral("GrpFlowID"));
    // Its size is the step from row to row and from block to block, so changing it moves every row
    // and resizes the window. It is lowered behind the controls that overlap it.
    auto *placeholder = new QWidget(FGrpFlowID);
    placeholder->setObjectName(QStringLiteral("placeholder"));
    placeholder->setGeometry(kRowLeft, kRowTop, kRowWidth, kStreamFlowIDRowHeight);
    placeholder->lower();

    QLabel *lblStream = NewLabel(FGrpFlowID, "LblStream", QStringLiteral("Stream 16"),
                                 QRect(kRowLeft, kRowTop, 90, kStreamFlowIDControlHeight));
    lblStream->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TQvPanelButton *btnTestFrame = NewButton(FGrpFlowID, "BtnTestFrame", QStringLiteral("On"),
                                             QRect(kRowLeft + 94, kRowTop, 80, kStreamFlowIDControlHeight));
    btnTestFrame->SetStyle(framework::ui::btToggle);
    auto *editFlowID = new QLineEdit(FGrpFlowID);
    editFlowID->setObjectName(QStringLiteral("EditFlowID"));
    editFlowID->setGeometry(kRowLeft + 184, kRowTop, 110, kStreamFlowIDControlHeight);
    // Read-only because a value is entered in the number pop-up, which eventFilter opens on a
    // click or Enter.
    editFlowID->setReadOnly(true);
    editFlowID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel *lblTestFrameCol = NewLabel(FGrpFlowID, "LblTestFrameCol", QStringLiteral("Test Frame"),
                                       QRect(kRowLeft + 94, 12, 80, 24));
    QLabel *lblFlowIDCol =
        NewLabel(FGrpFlowID, "LblFlowIDCol", QStringLiteral("Flow ID"), QRect(kRowLeft + 184, 12, 110, 24));

    for (int n = 0; n < kStreamCount; ++n) {
        const int block = n / kRowsPerBlock;
        const int row = n % kRowsPerBlock;
        // The shift from the template row. Stream 11 has n = 10, so block 1 and row 2, and moves
        // by 310 to the right and 80 down.
        const QPoint offset(block * placeholder->width(), row * placeholder->height());
        TRow &r = FButtons[static_cast<std::size_t>(n)];
        // Stream 1 uses the template controls themselves. The other rows copy font, alignment,
        // style and geometry from them, so the template must be fully set up before the loop.
        if (n == 0) {
            r = {lblStream, btnTestFrame, editFlowID};
        } else {
            r.Label = new QLabel(FGrpFlowID);
            r.Label->setFont(lblStream->font());
            r.Label->setAlignment(lblStream->alignment());
            r.Label->setGeometry(lblStream->geometry().translated(offset));
            r.Button = new TQvPanelButton(FGrpFlowID);
            r.Button->SetStyle(btnTestFrame->Style());
            r.Button->setGeometry(btnTestFrame->geometry().translated(offset));
            r.Edit = new QLineEdit(FGrpFlowID);
            r.Edit->setReadOnly(editFlowID->isReadOnly());
            r.Edit->setAlignment(editFlowID->alignment());
            r.Edit->setGeometry(editFlowID->geometry().translated(offset));
        }
        // The first row of the second block: its column headings are copied once, moved sideways
        // only.
        if (n == kRowsPerBlock) {
            for (QLabel *heading : {lblTestFrameCol, lblFlowIDCol}) {
                auto *copy = new QLabel(heading->text(), FGrpFlowID);
                copy->setObjectName(heading->objectName() + QStringLiteral("2"));
                copy->setFont(heading->font());
                copy->setGeometry(heading->geometry().translated(offset.x(), 0));
            }
        }
        r.Label->setText(QStringLiteral("Stream %1").arg(n + 1));
        // The tag carries the zero-based stream number; eventFilter reads it from the edit to know
        // which row was hit.
        r.Button->setProperty("tag", n);
        r.Edit->setProperty("tag", n);
        connect(r.Button, &TQvButtonBase::OnClick, this, [this, n] { BtnTestFrameClick(n); });
        r.Edit->installEventFilter(this);
        // Both setters reach the controls through FButtons, so the row must be stored before they
        // are called.
        SetTestFrame(n, false);
        SetFlowID(n, 0);
    }

    // The group is made higher by the thickness of a scroll bar, on top of the heading space and
    // eight rows.
    const int scrollBarHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int width = kRowLeft + 2 * placeholder->width() + kRowLeft;
    FGrpFlowID->setGeometry(0, 0, width,
                            scrollBarHeight + placeholder->y() + kRowsPerBlock * placeholder->height());

    FGrpControl = new QWidget(this);
    FGrpControl->setObjectName(QStringLiteral("GrpControl"));
    FGrpControl->setGeometry(0, FGrpFlowID->height(), width, 140);
    NewLabel(FGrpControl, "LblPreset", QStringLiteral("Flow ID Preset"),
             QRect(kRowLeft, 0, 140, kStreamFlowIDControlHeight));
    TQvPanelButton *sequential = NewButton(FGrpControl, "BtnPresetSequential", QStringLiteral("Sequential"),
                                           QRect(kRowLeft + 150, 0, 150, kStreamFlowIDControlHeight));
    connect(sequential, &TQvButtonBase::OnClick, this, [this] { BtnPresetSequentialClick(); });
    TQvPanelButton *tracking = NewButton(FGrpControl, "BtnTracking", QStringLiteral("Same as Stream 1"),
                                         QRect(kRowLeft + 310, 0, 170, kStreamFlowIDControlHeight));
    connect(tracking, &TQvButtonBase::OnClick, this, [this] { BtnTrackingClick(); });
    NewLabel(FGrpControl, "LblEnableAll", QStringLiteral("Test Frame"),
             QRect(kRowLeft, 45, 140, kStreamFlowIDControlHeight));
    TQvPanelButton *allOn = NewButton(FGrpControl, "BtnAllOn", QStringLiteral("All On"),
                                      QRect(kRowLeft + 150, 45, 150, kStreamFlowIDControlHeight));
    allOn->setProperty("tag", 1);
    connect(allOn, &TQvButtonBase::OnClick, this, [this] { BtnAllClick(1); });
    TQvPanelButton *allOff = NewButton(FGrpControl, "BtnAllOff", QStringLiteral("All Off"),
                                       QRect(kRowLeft + 310, 45, 170, kStreamFlowIDControlHeight));
    allOff->setProperty("tag", 0);
    connect(allOff, &TQvButtonBase::OnClick, this, [this] { BtnAllClick(0); });
    // Placed from the right edge: with a width of 652, OK starts at 442 and Cancel at 543, ten
    // pixels after OK ends.
    TQvPanelButton *ok = NewButton(FGrpControl, "CmdOK", QStringLiteral("OK"),
                                   QRect(width - 2 * 101 - 8, 95, 91, kStreamFlowIDControlHeight));
    connect(ok, &TQvButtonBase::OnClick, this, [this] { CmdOKClick(); });
    TQvPanelButton *cancel = NewButton(FGrpControl, "CmdCancel", QStringLiteral("Cancel"),
                                       QRect(width - 101 - 8, 95, 91, kStreamFlowIDControlHeight));
    cancel->SetCancel(true);
    connect(cancel, &TQvButtonBase::OnClick, this, [this] { CmdCancelClick(); });

    setFixedSize(width, FGrpFlowID->height() + FGrpControl->height());
}

// The answer comes straight from the button's checked state; there is no second copy. As in the
// other accessors, a stream number outside 0 to 15 makes at() throw std::out_of_range.
bool TForm_StreamFlowID::GetTestFrame(int stream_no) const
{
    return FButtons.at(static_cast<std::size_t>(stream_no)).Button->Checked();
}

// Sets the state and the caption together, since the caption does not follow the checked state by
// itself.
void TForm_StreamFlowID::SetTestFrame(int stream_no, bool b)
{
    TQvPanelButton *button = FButtons.at(static_cast<std::size_t>(stream_no)).Button;
    button->SetChecked(b);
    button->setText(b ? QStringLiteral("On") : QStringLiteral("Off"));
}

std::uint32_t TForm_StreamFlowID::GetFlowID(int stream_no) const
{
    return FFlowID.at(static_cast<std::size_t>(stream_no));
}

// Stores the number as given, without a range check; callers keep it within kMaxFlowID. The text
// is written from it and never read back.
void TForm_StreamFlowID::SetFlowID(int stream_no, std::uint32_t flow_id)
{
    FFlowID.at(static_cast<std::size_t>(stream_no)) = flow_id;
    FButtons.at(static_cast<std::size_t>(stream_no)).Edit->setText(QString::number(flow_id));
}

int TForm_StreamFlowID::ShowModal()
{
    // Without an owner the dialog simply runs. An owner that cannot be taken gives Cancel before
    // anything is shown, and EndPopupEdit is then not called.
    if (FOwner != nullptr && !framework::ui::BeginPopupEdit(FOwner))
        return framework::kModalCancel;
    const int result = exec();
    // FOwner is a QPointer and turns null if the owner is destroyed while exec runs, hence the
    // second test.
    if (FOwner != nullptr)
        framework::ui::EndPopupEdit(FOwner);
    return result;
}

void TForm_StreamFlowID::CmdOKClick()
{
    done(framework::kModalOk);
}

// Edits are not rolled back here, so the getters still return the changed values; the caller must
// go by the result of ShowModal.
void TForm_StreamFlowID::CmdCancelClick()
{
    done(framework::kModalCancel);
}

// Only the caption is left to bring in line, so the state is written back unchanged through the
// setter.
void TForm_StreamFlowID::BtnTestFrameClick(int stream_no)
{
    // The toggle has flipped already.
    SetTestFrame(stream_no, GetTestFrame(stream_no));
}

void TForm_StreamFlowID::EditFlowIDClick(int stream_no)
{
    const std::int64_t current = GetFlowID(stream_no);
    framework::TIntParameter param(0, "Flow ID", current, 0, kMaxFlowID, framework::fpDecimal, 4, 0);
    std::int64_t value = current;
    // The range is tested again before the narrowing cast to 32 bits unsigned. Cancel leaves the
    // old id in place.
    if (framework::ui::EditIntParameter(this, param, value) && value >= 0 && value <= kMaxFlowID)
        SetFlowID(stream_no, static_cast<std::uint32_t>(value));
}

bool TForm_StreamFlowID::EditFlowIDKeyDown(int stream_no, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad also carries Qt's keypad modifier, so only these three are tested
    // instead of asking for no modifier at all.
    const Qt::KeyboardModifiers shifts = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (!enter || (event->modifiers() & shifts) != 0)
        return false;
    EditFlowIDClick(stream_no);
    return true;
}

// Counts up from stream 1, which keeps its id. The sum wraps at 65536: with 65530 in stream 1,
// stream 11 gets 65540 % 65536 = 4.
void TForm_StreamFlowID::BtnPresetSequentialClick()
{
    const std::uint32_t first = GetFlowID(0);
    for (int n = 1; n < kStreamCount; ++n)
        SetFlowID(n, (first + static_cast<std::uint32_t>(n)) % (kMaxFlowID + 1));
}

// Copies once; a later change of stream 1 does not reach the others.
void TForm_StreamFlowID::BtnTrackingClick()
{
    for (int n = 1; n < kStreamCount; ++n)
        SetFlowID(n, GetFlowID(0));
}

void TForm_StreamFlowID::BtnAllClick(int tag)
{
    for (int n = 0; n < kStreamCount; ++n)
        SetTestFrame(n, tag == 1);
}

// Turns a left click or a plain Enter on a flow id edit into the number pop-up and swallows that
// event. Everything else, including keys with Shift, Ctrl or Alt, goes on to QDialog.
bool TForm_StreamFlowID::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit != nullptr && edit->parent() == FGrpFlowID) {
        const int stream_no = edit->property("tag").toInt();
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            EditFlowIDClick(stream_no);
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            EditFlowIDKeyDown(stream_no, static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ethernet
