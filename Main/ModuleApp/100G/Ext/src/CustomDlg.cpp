/*
 * Builds a modal form row by row from typed fields, opens pop-up editors for them and pushes their
 * values onto a Lua stack. Each Add method creates a field, and AddField puts it where the hidden
 * placeholder stands, then moves the placeholder down a row. A click or Enter reaches OpenEditor,
 * which edits a copy and stores it only when the pop-up is confirmed. PushResult later reads the
 * stored value or the button's state. The locked and busy flags together decide whether the form
 * takes input, and the owning window is told when the form is shown and closed.
 */
#include "CustomDlg.h"

#include "FormApp.h"

#include "framework/ui/FormInterfaces.h"

#include "AmIf.h"

#include <lua.hpp>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdint>

#pragma weak AmIfShowCursorKeypadWindow
#pragma weak AmIfShowSelectWindow

namespace corbane
{

namespace
{

// The placeholder's height and so the distance from one row to the next; with editors kBand high,
// 14 pixels stay free between rows.
constexpr int kRowHeight = 49;
constexpr int kBand = 35;

// Decodes in the local 8-bit encoding and stops at the first zero byte, so text behind an embedded
// zero is not displayed.
QString Wide(const std::string &text)
{
    return QString::fromLocal8Bit(text.c_str());
}

// The caption without its accelerator ampersand ("&&" stays one "&").
std::string WithoutAccelerator(const std::string &caption)
{
    std::string name;
    // An ampersand is skipped and the character after it copied unseen, so "&File" gives "File"
    // and "A&&B" gives "A&B"; a lone ampersand at the end is dropped.
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        else if (caption[i] == '&')
            continue;
        name.push_back(caption[i]);
    }
    return name;
}

// Turns a value into the whole-number steps of the keypad, limited to the 64-bit range because
// casting a double outside that range is undefined.
std::int64_t Scaled(double value, double scale)
{
    // Half away from zero, so negative bounds and values keep their magnitude.
    const double x = std::round(value * scale);
    // The negated comparison is also true for NaN, which therefore ends up as INT64_MIN instead of
    // reaching the cast.
    if (!(x > -9.2e18))
        return INT64_MIN;
    if (!(x < 9.2e18))
        return INT64_MAX;
    return static_cast<std::int64_t>(x);
}

} // namespace

// --- Pop-up editors -----------------------------------------------------------------------

bool BeginPopup(QWidget *control)
{
    return framework::ui::BeginPopupEdit(control);
}

void EndPopup(QWidget *control)
{
    // A null control skips the dialog test, since dynamic_cast of null is null, and is passed on
    // as it is.
    QWidget *form = control != nullptr ? control->window() : nullptr;
    if (auto *dialog = dynamic_cast<TForm_CustomDlg *>(form); dialog != nullptr && dialog->Destroying())
        return;
    framework::ui::EndPopupEdit(control);
}

bool EditNumber(QWidget *control, const std::string &title, double &value, double minimum, double maximum,
                int decimals)
{
    const double scale = std::pow(10.0, decimals);
    framework::ui::QVCURSORKEYPADCONTEXT context{Scaled(value, scale), Scaled(minimum, scale),
                                                 Scaled(maximum, scale)};
    QVCURSORKEYPADINFO request{};
    // Decided on the scaled minimum, so a negative bound that rounds to 0 counts as not negative.
    request.dwSignKind = context.minValue < 0 ? 1 : 2;
    request.llMinimum = context.minValue;
    request.llMaximum = context.maxValue;
    request.lpszTitle = title.c_str();
    request.dwValueType = QVKEYPAD_DECIMAL;
    request.dwPrecision = static_cast<uint32_t>(decimals);
    request.dwStep = 1;
    request.llDefault = context.value;
    request.llValue = context.value;
    // The callback gets `context` through lpUserData, and the result is read from there
    // afterwards; both structures must stay alive until the window returns.
    request.lpfnNotify = &framework::ui::ValidateKeypadValue;
    request.lpUserData = &context;
    // The weak symbol is null when no library provides the function. It is tested before
    // BeginPopup so that a started pop-up is always matched by the EndPopup below.
    if (AmIfShowCursorKeypadWindow == nullptr || !BeginPopup(control))
        return false;
    const int32_t shown = AmIfShowCursorKeypadWindow(&request);
    EndPopup(control);
    if (shown == 0)
        return false;
    value = static_cast<double>(context.value) / scale;
    return true;
}

bool EditText(QWidget *control, std::string &text, int maxLength)
{
    return framework::ui::InputString(control, text, maxLength);
}

// Lets the user pick one item; `index` is the preselection on entry and changes only on a valid
// choice. `texts` holds pointers into `items`, which must not change while the window is open.
bool SelectItem(QWidget *control, const std::string &title, int &index, const std::vector<std::string> &items,
                int columns)
{
    std::vector<const char *> texts;
    int longest = 0;
    for (const std::string &item : items) {
        texts.push_back(item.c_str());
        // Measured on the decoded text, so a multibyte character does not count once per byte.
        longest = std::max(longest, static_cast<int>(Wide(item).size()));
    }
    const int count = static_cast<int>(items.size());
    // One bit per item, rounded up to whole bytes: 9 items need 2 bytes. All bits are set,
    // including the unused ones of the last byte.
    const std::vector<uint8_t> enabled(static_cast<std::size_t>((count + 7) / 8), 0xFF);
    QVSELECTWINDOWINFO request{};
    request.lpszTitle = title.c_str();
    request.lplpszItems = texts.data();
    request.nItemCount = count;
    request.lpEnableBits = enabled.data();
    request.llDefaultIndex = index;
    request.llCurrentIndex = index;
    // With 0 the column count follows from the items, one column per started five: 5 items give 1
    // column, 6 give 2.
    request.nColumns = columns != 0 ? columns : (count + 4) / 5;
    request.nMaxLabelLength = longest;
    request.dwAlignment = QVSELECTWINDOW_ALIGNMENT;
    if (AmIfShowSelectWindow == nullptr || !BeginPopup(control))
        return false;
    QVSELECTWINDOWRESULT answer{};
    const int32_t chosen = AmIfShowSelectWindow(&request, &answer);
    EndPopup(control);
    // The 64-bit answer is checked against the item count before it is narrowed to int, so callers
    // can use the index directly.
    if (chosen == 0 || answer.llSelectedIndex < 0 || answer.llSelectedIndex >= count)
        return false;
    index = static_cast<int>(answer.llSelectedIndex);
    return true;
}

bool SelectItems(QWidget *control, const std::string &title, std::vector<framework::TMultiSelItem> &items,
                 int buttonsPerRow, bool allowAllOff)
{
    return framework::SelectMultiple(control, title, items, buttonsPerRow, allowAllOff);
}

// Writes a fixed number of decimals and puts commas into the whole part only: 1234567.5 with
// precision 2 becomes "1,234,567.50".
std::string FormatNumber(double value, int precision)
{
    const QString plain = QString::number(value, 'f', std::clamp(precision, 0, 17));
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    QString whole = point >= 0 ? plain.left(point) : plain;
    const QString rest = point >= 0 ? plain.mid(point) : QString();
    // Keeps a comma from following the minus sign: for "-123456" the loop inserts at 4 and stops
    // at 1, giving "-123,456".
    const qsizetype first = whole.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Working from the right means that an inserted comma does not shift the positions still to
    // come.
    for (qsizetype i = whole.size() - 3; i > first; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (whole + rest).toStdString();
}

// Limits the text to `max` bytes without splitting a UTF-8 character; a negative limit counts as
// 0.
std::string CutText(const std::string &text, int max)
{
    const std::size_t limit = static_cast<std::size_t>(std::max(max, 0));
    if (text.size() <= limit)
        return text;
    // text[n] is the first byte to be dropped. While it is a continuation byte the cut moves left:
    // "aé" is 3 bytes, and a limit of 2 steps back to 1 and leaves "a".
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

// --- Fields -------------------------------------------------------------------------------

TDialogField::TDialogField(TForm_CustomDlg &dialog, const std::string &key, const std::string &caption)
    : FDialog(dialog), FKey(key), FName(WithoutAccelerator(caption)), FLabel(new QLabel(dialog.PaneClient()))
{
    FLabel->setText(Wide(caption));
}

// Lays out label, editor and suffix on one band, taking the columns from the placeholder. The row
// comes in as `top` because AddField has already moved the placeholder on.
void TDialogField::Place(int top)
{
    FTop = top;
    QWidget *holder = FDialog.PlaceHolder();
    FLabel->adjustSize();
    FLabel->setGeometry(16, top + (kBand - FLabel->height()) / 2, holder->x() - 16, FLabel->height());
    Editor()->setGeometry(holder->x(), top, holder->width(), kBand);
    if (FSuffix != nullptr) {
        FSuffix->adjustSize();
        const int left = holder->x() + holder->width() + 8;
        // The suffix gets what is left of the pane to the right of the editor, and width 0 rather
        // than a negative one when nothing is left.
        FSuffix->setGeometry(left, top + (kBand - FSuffix->height()) / 2,
                             std::max(0, FDialog.PaneClient()->width() - left), FSuffix->height());
    }
}

TDialogField_Number::TDialogField_Number(TForm_CustomDlg &dialog, const std::string &key,
                                         const std::string &caption, const std::string &suffix,
                                         double minValue, double maxValue, double value, int precision)
    : TDialogField(dialog, key, caption), FEdit(new QLineEdit(dialog.PaneClient())), FMinValue(minValue),
      FMaxValue(maxValue), FValue(value), FPrecision(precision)
{
    // Typing is blocked because values are changed through the pop-up; the dialog's event filter
    // turns a click or Enter on this edit into OpenEditor.
    FEdit->setReadOnly(true);
    FEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FEdit->installEventFilter(&dialog);
    if (!suffix.empty()) {
        FSuffix = new QLabel(dialog.PaneClient());
        FSuffix->setText(Wide(suffix));
    }
    SetNumber(value);
}

void TDialogField_Number::SetNumber(double value)
{
    // Keeps the unrounded value and rounds only the display: 1.256 with precision 2 shows "1.26",
    // yet PushResult delivers 1.256 until an edit is confirmed. The range is not applied here,
    // only handed to the keypad.
    FValue = value;
    FEdit->setText(Wide(FormatNumber(value, FPrecision)));
}

void TDialogField_Number::OpenEditor()
{
    double value = FValue;
    if (EditNumber(FEdit, Name(), value, FMinValue, FMaxValue, FPrecision))
        SetNumber(value);
}

void TDialogField_Number::PushResult(lua_State *L) const
{
    lua_pushnumber(L, FValue);
}

TDialogField_Text::TDialogField_Text(TForm_CustomDlg &dialog, const std::string &key,
                                     const std::string &caption, const std::string &text, int maxLength)
    : TDialogField(dialog, key, caption), FEdit(new QLineEdit(dialog.PaneClient())), FMaxLength(maxLength)
{
    FEdit->setReadOnly(true);
    FEdit->installEventFilter(&dialog);
    SetText(text);
}

void TDialogField_Text::SetText(const std::string &text)
{
    // The limit applies to initial and edited text alike, and the stored text is the shortened
    // one, so display and result come from the same string.
    FText = CutText(text, FMaxLength);
    FEdit->setText(Wide(FText));
}

void TDialogField_Text::OpenEditor()
{
    std::string text = FText;
    if (EditText(FEdit, text, FMaxLength))
        SetText(text);
}

void TDialogField_Text::PushResult(lua_State *L) const
{
    // Passes the length explicitly, so zero bytes inside the text survive.
    lua_pushlstring(L, FText.data(), FText.size());
}

TDialogField_Checkbox::TDialogField_Checkbox(TForm_CustomDlg &dialog, const std::string &key,
                                             const std::string &caption, bool value)
    : TDialogField(dialog, key, caption), FButton(new framework::ui::TQvPanelButton(dialog.PaneClient()))
{
    FButton->SetStyle(framework::ui::btToggle);
    // The lambda captures the field while the connection lives as long as the button, so the field
    // has to exist whenever the button can be clicked.
    QObject::connect(FButton, &framework::ui::TQvButtonBase::OnClick, FButton,
                     [this] { FButton->setText(FButton->Checked() ? "On" : "Off"); });
    SetValue(value);
}

void TDialogField_Checkbox::SetValue(bool value)
{
    FButton->SetChecked(value);
    // Sets the text directly, so the caption is right whether or not SetChecked raises OnClick.
    FButton->setText(value ? "On" : "Off");
}

void TDialogField_Checkbox::PushResult(lua_State *L) const
{
    lua_pushboolean(L, FButton->Checked() ? 1 : 0);
}

TDialogField_List::TDialogField_List(TForm_CustomDlg &dialog, const std::string &key,
                                     const std::string &caption, std::vector<std::string> items, int index)
    : TDialogField(dialog, key, caption), FButton(new framework::ui::TQvPanelButton(dialog.PaneClient())),
      FItems(std::move(items))
{
    FButton->SetStyle(framework::ui::btSelect);
    QObject::connect(FButton, &framework::ui::TQvButtonBase::OnClick, FButton, [this] { OpenEditor(); });
    SetValue(index);
}

// Selects by zero-based index and is used for the initial value as well as for a confirmed choice.
void TDialogField_List::SetValue(int index)
{
    if (index >= 0 && index < static_cast<int>(FItems.size())) {
        FSelectedIndex = index;
        FButton->setText(Wide(FItems[static_cast<std::size_t>(index)]));
    } else {
        // Outside the items: the first stays selected, the label empty.
        FSelectedIndex = 0;
        FButton->setText(QString());
    }
}

void TDialogField_List::OpenEditor()
{
    int index = FSelectedIndex;
    if (SelectItem(FButton, Name(), index, FItems, 0))
        SetValue(index);
}

void TDialogField_List::PushResult(lua_State *L) const
{
    // Lua counts from 1, so the first item is delivered as 1. That is also the result for an index
    // outside the items, as the selection then falls back to 0.
    lua_pushinteger(L, FSelectedIndex + 1);
}

TDialogField_Multisel::TDialogField_Multisel(TForm_CustomDlg &dialog, const std::string &key,
                                             const std::string &caption, const std::string &buttonCaption,
                                             std::vector<framework::TMultiSelItem> items, bool allowAllOff)
    : TDialogField(dialog, key, caption), FButton(new framework::ui::TQvPanelButton(dialog.PaneClient())),
      FItems(std::move(items)), FAllowAllOff(allowAllOff)
{
    FButton->SetStyle(framework::ui::btSelect);
    FButton->setText(Wide(buttonCaption));
    QObject::connect(FButton, &framework::ui::TQvButtonBase::OnClick, FButton, [this] { OpenEditor(); });
}

void TDialogField_Multisel::OpenEditor()
{
    // The picker works on a copy, so cancelling leaves the earlier check marks untouched.
    std::vector<framework::TMultiSelItem> items = FItems;
    if (SelectItems(FButton, Name(), items, 0, FAllowAllOff))
        FItems = items;
}

void TDialogField_Multisel::PushResult(lua_State *L) const
{
    // Leaves one table on the stack with a boolean per item, in item order from 1. lua_rawseti
    // pops the boolean, which is why the table is at -2 each time and on top at the end.
    lua_createtable(L, static_cast<int>(FItems.size()), 0);
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        lua_pushboolean(L, FItems[i].Checked ? 1 : 0);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// --- The dialog ---------------------------------------------------------------------------

TForm_CustomDlg::TForm_CustomDlg(TForm_App &owner)
    : OwnedDialog(&owner), FWindow(owner), FPaneClient(new QWidget(this)), FPaneCtrl(new QWidget(this)),
      FCmdOK(new framework::ui::TQvPanelButton(FPaneCtrl)),
      FCmdCancel(new framework::ui::TQvPanelButton(FPaneCtrl)), FPlaceHolder(new QWidget(FPaneClient))
{
    setObjectName("Form_CustomDlg");
    setWindowTitle("Custom Dialog");
    SetClientSize(643, 146);
    FPaneClient->setObjectName("PaneClient");
    FPaneClient->setGeometry(0, 0, 522, 146);
    FPaneCtrl->setObjectName("PaneCtrl");
    FPaneCtrl->setGeometry(522, 0, 121, 146);
    FPlaceHolder->setObjectName("PlaceHolder");
    // The placeholder is never shown; its position marks the next free row, and its x and width
    // define the editor column for Place.
    FPlaceHolder->setGeometry(208, 16, 217, kRowHeight);
    FPlaceHolder->hide();
    FCmdOK->setObjectName("CmdOK");
    FCmdOK->setText("OK");
    FCmdOK->setGeometry(8, 16, 92, 35);
    FCmdCancel->setObjectName("CmdCancel");
    FCmdCancel->setText("Cancel");
    FCmdCancel->setGeometry(8, 72, 92, 35);
    FCmdCancel->SetCancel(true);
    connect(FCmdOK, &framework::ui::TQvButtonBase::OnClick, this, [this] { done(framework::kModalOk); });
    connect(FCmdCancel, &framework::ui::TQvButtonBase::OnClick, this,
            [this] { done(framework::kModalCancel); });
}

TForm_CustomDlg::~TForm_CustomDlg()
{
    // Set first, so that an EndPopup arriving during destruction returns without touching the
    // pop-up state.
    FDestroying = true;
    // ShowModal reports the closing too, so a dialog that was shown is reported a second time
    // here; one that never was is reported only here.
    FWindow.DialogClosed(this);
}

TDialogField *TForm_CustomDlg::Field(int index) const
{
    // An index outside the fields gives null, which callers have to check; the returned pointer
    // stays owned by the dialog.
    if (index < 0 || index >= static_cast<int>(FFields.size()))
        return nullptr;
    return FFields[static_cast<std::size_t>(index)].get();
}

// Takes ownership and appends the row, so a field's index is the order in which it was added.
// Starting at 16, the rows begin at 16, 65 and 114.
void TForm_CustomDlg::AddField(std::unique_ptr<TDialogField> field)
{
    const int top = FPlaceHolder->y();
    FPlaceHolder->move(FPlaceHolder->x(), top + FPlaceHolder->height());
    const int bottom = FPlaceHolder->y();
    // The form only grows: two rows end at 114 and fit the initial 146, while a third ends at 163
    // and stretches the form and both panes to that height.
    if (height() < bottom) {
        SetClientSize(width(), bottom);
        FPaneClient->resize(FPaneClient->width(), bottom);
        FPaneCtrl->resize(FPaneCtrl->width(), bottom);
    }
    field->Place(top);
    FFields.push_back(std::move(field));
}

void TForm_CustomDlg::AddNumField(const std::string &key, const std::string &caption,
                                  const std::string &suffix, double minValue, double maxValue,
                                  double iniValue, int precision)
{
    AddField(std::make_unique<TDialogField_Number>(*this, key, caption, suffix, minValue, maxValue, iniValue,
                                                   precision));
}

void TForm_CustomDlg::AddTextField(const std::string &key, const std::string &caption,
                                   const std::string &iniText, int maxLength)
{
    AddField(std::make_unique<TDialogField_Text>(*this, key, caption, iniText, maxLength));
}

void TForm_CustomDlg::AddCheckBox(const std::string &key, const std::string &caption, bool iniValue)
{
    AddField(std::make_unique<TDialogField_Checkbox>(*this, key, caption, iniValue));
}

void TForm_CustomDlg::AddList(const std::string &key, const std::string &caption,
                              std::vector<std::string> items, int iniIndex)
{
    AddField(std::make_unique<TDialogField_List>(*this, key, caption, std::move(items), iniIndex));
}

void TForm_CustomDlg::AddMultiSel(const std::string &key, const std::string &labelCaption,
                                  const std::string &buttonCaption,
                                  std::vector<framework::TMultiSelItem> items, bool allowEmpty)
{
    AddField(std::make_unique<TDialogField_Multisel>(*this, key, labelCaption, buttonCaption,
                                                     std::move(items), allowEmpty));
}

// Blocks until the dialog ends. Pop-ups still open on it are cancelled before the window hears of
// the closing, and the result is taken beforehand so that this cleanup cannot alter it.
int TForm_CustomDlg::ShowModal()
{
    FWindow.DialogShown(this);
    const int result = OwnedDialog::ShowModal();
    ClosePopup();
    FWindow.DialogClosed(this);
    return result;
}

void TForm_CustomDlg::UpdateEnabled()
{
    // Both flags must be clear: unlocking a busy dialog leaves it disabled until SetBusy(false)
    // follows.
    const bool enabled = !FLocked && !FBusy;
    if (isEnabled() == enabled)
        return;
    setEnabled(enabled);
    // The owning window follows the dialog, but is enabled only if it is initialized and not
    // locked itself. The early return above leaves it alone when the dialog's state does not
    // change.
    FWindow.setEnabled(enabled && FWindow.Initialized() && !FWindow.Locked());
}

void TForm_CustomDlg::SetLocked(bool locked)
{
    FLocked = locked;
    UpdateEnabled();
}

void TForm_CustomDlg::SetBusy(bool busy)
{
    FBusy = busy;
    UpdateEnabled();
}

// Cancels the visible dialogs that belong to this one; it does nothing unless the dialog is busy.
void TForm_CustomDlg::ClosePopup()
{
    if (!FBusy)
        return;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(top);
        if (dialog == nullptr || dialog == this || !dialog->isVisible())
            continue;
        QWidget *owner = dialog->parentWidget();
        // An OwnedDialog names its owner through Owner(), which takes precedence over the Qt
        // parent used for plain dialogs.
        if (auto *owned = dynamic_cast<framework::ui::OwnedDialog *>(dialog))
            owner = owned->Owner();
        QWidget *ownerWindow = owner != nullptr ? owner->window() : nullptr;
        // Forms opened on this dialog, and boxes owned by the dialog's owner.
        if (ownerWindow == this || (ownerWindow != nullptr && ownerWindow == FWindow.window()))
            dialog->done(framework::kModalCancel);
    }
}

// Brings the dialog, and a pop-up open on it, back to the front once control returns to the event
// loop.
void TForm_CustomDlg::RestoreActive()
{
    QPointer<TForm_CustomDlg> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // The dialog may be gone by the time the queued call runs; the QPointer is null then.
            if (self == nullptr)
                return;
            // The dialog is raised before its pop-up, since the reverse order would put it on top
            // of the pop-up.
            self->raise();
            if (!self->FBusy)
                return;
            QWidget *last = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *owned = dynamic_cast<framework::ui::OwnedDialog *>(top);
                // Only visible and enabled forms owned by a widget of this dialog qualify; of
                // several, the last in Qt's list is raised.
                if (owned != nullptr && owned->isVisible() && owned->isEnabled() &&
                    owned->Owner() != nullptr && owned->Owner()->window() == self.data())
                    last = owned;
            }
            if (last != nullptr)
                last->raise();
        },
        Qt::QueuedConnection);
}

// Opens the editor of the field whose widget was clicked or got Enter. It sees only widgets that
// installed it, the number and text edits; the button fields open theirs through OnClick.
bool TForm_CustomDlg::eventFilter(QObject *watched, QEvent *event)
{
    const bool click = event->type() == QEvent::MouseButtonRelease;
    bool enter = false;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only Shift, Ctrl and Alt rule the key out, so Enter on the numeric keypad, which carries
        // its own modifier flag, still counts.
        enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    }
    if (click || enter) {
        for (const auto &field : FFields) {
            if (field->Editor() == watched) {
                field->OpenEditor();
                // Enter is consumed, or it could travel on to the dialog and trigger a button
                // there; a mouse release continues to the edit. Returning at once also means the
                // loop over FFields is not resumed after the pop-up.
                return enter;
            }
        }
    }
    return OwnedDialog::eventFilter(watched, event);
}

} // namespace corbane
