/*
 * Provides four modal dialogs: picking a file, choosing an integer value, switching a set of
 * toggles and entering text. SelectFile, SelectMultiple and InputText wrap three of them: they ask
 * BeginPopupEdit for permission, fill the dialog, run it, take over its result only on kModalOk
 * and finish with EndPopupEdit. The value dialog is filled through AddValue and its public
 * settings before ShowModal. Strings are std::string outside and become QString at the widgets.
 */
#include "framework/ui/SelectDialogs.h"

#include "framework/FolderUtil.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/FormInterfaces.h"
#include "framework/ui/ParamLink.h"

#include "port/paths.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace framework
{

namespace
{

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

QFont DialogFont(int pixels)
{
    // The size is in pixels because the dialogs place their controls at fixed pixel positions.
    QFont f(QStringLiteral("MS UI Gothic"));
    f.setPixelSize(pixels);
    return f;
}

ui::TQvPanelButton *MakeButton(QWidget *parent, const char *name, const char *caption, int left, int top,
                               int width, int height)
{
    auto *b = new ui::TQvPanelButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setGeometry(left, top, width, height);
    return b;
}

QWidget *MakePanel(QWidget *parent, const char *name)
{
    auto *p = new QWidget(parent);
    p->setObjectName(QString::fromLatin1(name));
    return p;
}

// Works byte by byte; the unsigned char parameter matters because std::tolower is undefined for
// negative values other than EOF.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The extension of a file name with its dot ("" without one).
std::string Extension(const std::string &name)
{
    // The last dot counts: "a.tar.gz" gives ".gz", and ".cfg" is all extension.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

} // namespace

// ------------------------------------------------------------------ OwnedDialog

namespace ui
{

// The dialog has no Qt parent, so the owner does not delete it; FOwner is used here to centre the
// window.
OwnedDialog::OwnedDialog(QWidget *owner) : QDialog(nullptr), FOwner(owner)
{
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont(16));
}

void OwnedDialog::SetClientSize(int width, int height)
{
    setFixedSize(width, height);
}

int OwnedDialog::ShowModal()
{
    if (QWidget *o = FOwner.data()) {
        QWidget *w = o->window();
        // Puts the dialog's centre on the centre of the owner's top-level window; a 643 by 385
        // dialog starts 321 left of and 192 above that point. Without an owner the position is
        // left alone.
        move(w->mapToGlobal(w->rect().center()) - QPoint(width() / 2, height() / 2));
    }
    return exec();
}

// Ending with kModalOk instead of Qt's own code lets callers compare the result of ShowModal with
// the kModal values.
void OwnedDialog::accept()
{
    done(kModalOk);
}

// Qt also calls reject() for Escape and for the close button, so both end as kModalCancel.
void OwnedDialog::reject()
{
    done(kModalCancel);
}

} // namespace ui

// ---------------------------------------------------------------- TForm_FileSel

TForm_FileSel::TForm_FileSel(QWidget *owner) : OwnedDialog(owner)
{
    setObjectName("Form_FileSel");
    setWindowTitle("Open");
    SetClientSize(643, 385);
    FLstFiles = new QListWidget(this);
    FLstFiles->setObjectName("LstFiles");
    FLstFiles->setGeometry(16, 16, 505, 353);
    FLstFiles->setFont(DialogFont(21));
    FLstFiles->setUniformItemSizes(true);
    FLstFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    FCmdOK = MakeButton(this, "CmdOK", "OK", 536, 280, 100, 35);
    FCmdCancel = MakeButton(this, "CmdCancel", "Cancel", 536, 328, 100, 35);
    FCmdCancel->SetCancel(true);
    connect(FCmdOK, &ui::TQvPanelButton::OnClick, this, [this] { accept(); });
    connect(FCmdCancel, &ui::TQvPanelButton::OnClick, this, [this] { reject(); });
    // A click, or the keys, re-evaluate OK.
    connect(FLstFiles, &QListWidget::itemSelectionChanged, this, [this] { UpdateOK(); });
    // A double click goes through the OK button, so it does nothing while OK is disabled.
    connect(FLstFiles, &QListWidget::itemDoubleClicked, this, [this] {
        if (FCmdOK->isEnabled())
            FCmdOK->Click();
    });
    UpdateOK();
}

// Fills the list with the regular files of one folder, without subfolders. Extensions are compared
// without regard to case and need their dot: ".cfg" finds "A.CFG", "cfg" finds nothing, and an
// empty entry finds names without a dot.
void TForm_FileSel::ListupFiles(const std::string &folder, const std::vector<std::string> &extensions)
{
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    // Kept in the caller's notation, since SelectedPath puts it before the file name; only the
    // scan below uses the native form.
    FDirectory = separated ? folder : folder + "\\";
    std::vector<std::string> wanted;
    for (const std::string &e : extensions)
        wanted.push_back(Lower(e));

    std::vector<std::string> names;
    const std::string native = port::nativePath(FDirectory);
    std::error_code ec;
    if (!native.empty()) {
        // The error_code forms do not throw on file system errors: a missing or unreadable folder
        // gives an empty list, and an error on the way keeps the names found so far.
        for (std::filesystem::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
            // A separate error code, so that one entry whose type can't be read is skipped without
            // ending the scan.
            std::error_code kind;
            if (!it->is_regular_file(kind))
                continue;
            const std::string name = it->path().filename().string();
            if (std::find(wanted.begin(), wanted.end(), Lower(Extension(name))) != wanted.end())
                names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        const std::string la = Lower(a), lb = Lower(b);
        // Names that differ only in case fall back to a plain comparison, which gives them a fixed
        // order: "A.txt" comes before "a.txt".
        return la != lb ? la < lb : a < b;
    });

    FLstFiles->clear();
    // List rows and FNames must stay in the same order, because SelectedPath uses the row number
    // as the index.
    FNames = std::move(names);
    for (const std::string &name : FNames)
        FLstFiles->addItem(Q(name));
    for (int i = 0; i < FLstFiles->count(); ++i)
        FLstFiles->item(i)->setSizeHint(QSize(0, 21));
    // The new list has no selection yet, so this disables OK until a file is picked.
    UpdateOK();
}

// Returns an empty string when nothing is selected or the row has no matching name.
std::string TForm_FileSel::SelectedPath() const
{
    const QList<QListWidgetItem *> selected = FLstFiles->selectedItems();
    if (selected.isEmpty())
        return {};
    const int row = FLstFiles->row(selected.front());
    if (row < 0 || row >= static_cast<int>(FNames.size()))
        return {};
    return FDirectory + FNames[static_cast<std::size_t>(row)];
}

void TForm_FileSel::UpdateOK()
{
    FCmdOK->setEnabled(!FLstFiles->selectedItems().isEmpty());
}

// An empty result means that the popup was refused or cancelled.
std::string SelectFile(QWidget *owner, const std::string &caption, const std::string &folder,
                       const std::vector<std::string> &extensions)
{
    std::string path;
    if (!ui::BeginPopupEdit(owner))
        return path;
    {
        // The inner block destroys the dialog before EndPopupEdit runs.
        TForm_FileSel dialog(owner);
        dialog.setWindowTitle(Q(caption));
        dialog.ListupFiles(folder, extensions);
        if (dialog.ShowModal() == kModalOk)
            path = dialog.SelectedPath();
    }
    ui::EndPopupEdit(owner);
    return path;
}

// ------------------------------------------------------------ TForm_ValueSelect

namespace
{

constexpr int kValueClientWidth = 1001;
constexpr int kValueClientHeight = 454;
constexpr int kValueButtonLeft = 899;
constexpr int kPaneValueHeight = 57;
// The dialog-base buttons stand right of the content.
constexpr int kValuePaneClientWidth = kValueClientWidth - (710 - 593);

} // namespace

// A click on the value, or Enter without a shift key in it, opens the
// keypad; Enter is consumed.
class TForm_ValueSelect::EditFilter : public QObject
{
  public:
    // The form is the Qt parent and deletes the filter, so the reference to it does not outlive
    // the form.
    explicit EditFilter(TForm_ValueSelect &form) : QObject(&form), FForm(form) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        (void)watched;
        if (event->type() == QEvent::MouseButtonRelease) {
            FForm.EditValueClick();
            // The edit still receives the release, but only after the keypad has closed, as
            // EditValueClick returns only then.
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Key_Return is the main key, Key_Enter the one on the number pad.
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && ui::ShiftState(key->modifiers()) == Qt::NoModifier) {
                FForm.EditValueClick();
                return true;
            }
        }
        return false;
    }

  private:
    TForm_ValueSelect &FForm;
};

TForm_ValueSelect::TForm_ValueSelect(QWidget *owner) : TForm_ScrollBase(owner)
{
    setObjectName("Form_ValueSelect");
    resize(kValueClientWidth, kValueClientHeight);
    for (QWidget *b : {static_cast<QWidget *>(CmdOK()), static_cast<QWidget *>(CmdApply()),
                       static_cast<QWidget *>(CmdCancel())})
        b->move(kValueButtonLeft, b->y());
    // The content width works out as 1001 - (710 - 593) = 884, 15 less than the left edge of the
    // button column at 899.
    SetPaneLayout(kValuePaneClientWidth, kPaneValueHeight);

    FPaneValue = MakePanel(PaneClient(), "PaneValue");
    FPaneValue->setGeometry(0, 0, kValuePaneClientWidth, kPaneValueHeight);
    FLblValueUnit = new QLabel(QStringLiteral("Dec"), FPaneValue);
    FLblValueUnit->setObjectName("LblValueUnit");
    FLblValueUnit->setGeometry(16, 11, 40, 35);
    FEditValue = new QLineEdit(QStringLiteral("65535"), FPaneValue);
    FEditValue->setObjectName("EditValue");
    FEditValue->setGeometry(64, 11, 81, 35);
    // Typing is blocked; the value changes through the keypad or the value buttons.
    FEditValue->setReadOnly(true);
    FTxtMnemonic = new QLabel(FPaneValue);
    FTxtMnemonic->setObjectName("TxtMnemonic");
    FTxtMnemonic->setGeometry(161, 11, kValuePaneClientWidth - 161 - 16, 35);
    FTxtMnemonic->setTextFormat(Qt::PlainText);
    FEditFilter = new EditFilter(*this);
    FEditValue->installEventFilter(FEditFilter);

    // This hidden button and the label below exist from the start, so front() is valid in
    // AddValue. The first value uses them directly and later ones copy their size and font.
    auto *btn = new ui::TQvPanelButton(PaneInner());
    btn->setObjectName("BtnValue");
    btn->setGeometry(16, 8, 92, 35);
    btn->hide();
    FButtons.push_back(btn);
    auto *lbl = new QLabel(PaneInner());
    lbl->setObjectName("LblButtonValue");
    lbl->setGeometry(117, 8, 284, 35);
    lbl->setWordWrap(true);
    lbl->setTextFormat(Qt::PlainText);
    lbl->hide();
    FLabels.push_back(lbl);
    // Never shown: its position is the origin of the button grid, its size the cell pitch, and its
    // height the scroll step.
    FPlaceholder = MakePanel(PaneInner(), "placeholder");
    FPlaceholder->setGeometry(16, 8, 393, 49);
    FPlaceholder->hide();
}

std::string TForm_ValueSelect::DisplayValue(std::int64_t val) const
{
    return TIntParameter::ToDisplayValue(val, ValueFormat, ValueDigits);
}

// Adds one button with its label. A value that is already listed returns false and keeps its first
// name, with no second button.
bool TForm_ValueSelect::AddValue(std::int64_t val, const std::string &name)
{
    if (!FValues.emplace(val, name).second)
        return false;
    // Zero-based index of the value just added, in order of the calls and not of the values.
    const int n = static_cast<int>(FValues.size()) - 1;
    ui::TQvPanelButton *btn = FButtons.front();
    QLabel *lbl = FLabels.front();
    if (n > 0) {
        // A copy of the first button and label.
        auto *first = btn;
        btn = new ui::TQvPanelButton(PaneInner());
        btn->setObjectName(QStringLiteral("BtnValue%1").arg(n));
        btn->resize(first->size());
        btn->setFont(first->font());
        FButtons.push_back(btn);
        auto *firstLabel = lbl;
        lbl = new QLabel(PaneInner());
        lbl->setObjectName(QStringLiteral("LblButtonValue%1").arg(n));
        lbl->resize(firstLabel->size());
        lbl->setFont(firstLabel->font());
        lbl->setAlignment(firstLabel->alignment());
        lbl->setWordWrap(firstLabel->wordWrap());
        lbl->setTextFormat(firstLabel->textFormat());
        FLabels.push_back(lbl);
    }
    const QPoint labelOffset = QPoint(117, 8) - QPoint(16, 8);
    // Two columns, filled row by row: the fourth value has n = 3, so column 1, row 1, at x 16 +
    // 393 = 409 and y 8 + 49 = 57.
    const QPoint at(FPlaceholder->x() + (n % 2) * FPlaceholder->width(),
                    FPlaceholder->y() + (n / 2) * FPlaceholder->height());
    btn->move(at);
    btn->setText(Q(DisplayValue(val)));
    btn->setProperty("Tag", QVariant::fromValue<qlonglong>(val));
    lbl->move(at + labelOffset);
    lbl->setText(Q(name));
    btn->show();
    lbl->show();
    // The value is captured by copy, as each button must keep its own after this call returns.
    connect(btn, &ui::TQvPanelButton::OnClick, this, [this, val] { ValueClick(val); });
    return true;
}

void TForm_ValueSelect::FitInner()
{
    int right = 0, bottom = 0;
    for (QObject *o : PaneInner()->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // isHidden() rather than isVisible(): before the form is shown no child counts as visible,
        // but only those hidden on purpose, such as the placeholder, report hidden.
        if (w == nullptr || w->isHidden())
            continue;
        right = std::max(right, w->x() + w->width());
        bottom = std::max(bottom, w->y() + w->height());
    }
    PaneInner()->resize(right + kInnerBorder, bottom + kInnerBorder);
}

// Runs after the values and settings are in place. FitInner comes first so that the inner pane has
// its final size when the scroll range is updated.
int TForm_ValueSelect::ShowModal()
{
    FitInner();
    // One scroll step moves by one row of buttons, 49 pixels.
    SbVert()->setSingleStep(FPlaceholder->height());
    UpdateScrollRange();
    // The user can't shrink the window below the size it opens with.
    setMinimumSize(size());
    switch (ValueFormat) {
    case fpDecimal:
        FLblValueUnit->setText(QStringLiteral("Dec"));
        FLblValueUnit->show();
        break;
    case fpHex:
        FLblValueUnit->setText(QStringLiteral("Hex"));
        FLblValueUnit->show();
        break;
    case fpBin:
        FLblValueUnit->setText(QStringLiteral("Bin"));
        FLblValueUnit->show();
        break;
    // Other formats have no unit text here, so the label disappears.
    default:
        FLblValueUnit->hide();
        break;
    }
    UpdateValueLine();
    return TForm_ScrollBase::ShowModal();
}

void TForm_ValueSelect::UpdateValueLine()
{
    FEditValue->setText(Q(DisplayValue(Value)));
    const auto it = FValues.find(Value);
    // A ValueText function takes precedence over the names given to AddValue; DefaultText stands
    // in for a value that is not listed.
    if (ValueText)
        FTxtMnemonic->setText(Q(ValueText(Value)));
    else
        FTxtMnemonic->setText(Q(it != FValues.end() ? it->second : DefaultText));
}

void TForm_ValueSelect::ValueClick(std::int64_t val)
{
    Value = val;
    UpdateValueLine();
    // With SingleClick the choice also closes the dialog as OK; otherwise the user can still pick
    // another value before confirming.
    if (SingleClick)
        done(kModalOk);
}

void TForm_ValueSelect::EditValueClick()
{
    // A temporary parameter carries the name, limits and format to the keypad, which works on a
    // copy, so leaving it without confirming keeps Value. The entry does not have to match one of
    // the listed buttons.
    TIntParameter param(0, ItemName, Value, MinValue, MaxValue, ValueFormat, 8, 0);
    std::int64_t value = Value;
    if (!ui::EditIntParameter(this, param, value))
        return;
    Value = value;
    UpdateValueLine();
}

// --------------------------------------------------------------- TForm_MultiSel

namespace
{

constexpr int kToggleMinWidth = 92;
constexpr int kToggleHeight = 35;
constexpr int kToggleSpacing = 10;
constexpr int kGroupEdge = 16;
// SM_CXBORDER and SM_CXEDGE of the panel's look.
constexpr int kBorderWidth = 1;
constexpr int kEdgeWidth = 2;

} // namespace

TForm_MultiSel::TForm_MultiSel(QWidget *owner) : OwnedDialog(owner)
{
    setObjectName("Form_MultiSel");
    SetClientSize(714, 257);
    FGrpButtons = MakePanel(this, "GrpButtons");
    FPlaceholder = MakePanel(FGrpButtons, "placeholder");
    FPlaceholder->setGeometry(kGroupEdge, kGroupEdge, kToggleMinWidth, kToggleHeight);
    FPlaceholder->hide();
    FGrpTotal = MakePanel(this, "GrpTotal");
    FGrpTotal->resize(226, 51);
    FCmdAllOn = MakeButton(FGrpTotal, "CmdAllOn", "All On", 16, 0, 92, 35);
    FCmdAllOn->setProperty("Tag", 1);
    FCmdAllOff = MakeButton(FGrpTotal, "CmdAllOff", "All Off", 118, 0, 92, 35);
    FCmdAllOff->setProperty("Tag", 0);
    FGrpControl = MakePanel(this, "GrpControl");
    FGrpControl->resize(108, 107);
    FCmdOK = MakeButton(FGrpControl, "CmdOK", "OK", 0, 16, 92, 35);
    FCmdCancel = MakeButton(FGrpControl, "CmdCancel", "Cancel", 0, 64, 92, 35);
    FCmdCancel->SetCancel(true);
    connect(FCmdAllOn, &ui::TQvPanelButton::OnClick, this, [this] { SetAll(true); });
    connect(FCmdAllOff, &ui::TQvPanelButton::OnClick, this, [this] { SetAll(false); });
    connect(FCmdOK, &ui::TQvPanelButton::OnClick, this, [this] { accept(); });
    connect(FCmdCancel, &ui::TQvPanelButton::OnClick, this, [this] { reject(); });
}

// Appends one toggle. Its position is left to Arrange, since the column width is known only when
// the widest caption has been added.
void TForm_MultiSel::AddItem(const std::string &caption, bool checked)
{
    auto *b = new ui::TQvPanelButton(FGrpButtons);
    b->SetStyle(ui::btToggle);
    const QString shown = Q(caption);
    QString text = shown;
    // Qt reads a single & as a shortcut mark, so "R&D" is set as "R&&D" and appears as "R&D". The
    // width below is measured on the visible text.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    b->setText(text);
    b->setProperty("Tag", static_cast<int>(FButtons.size()));
    b->SetChecked(checked);
    // Borders and edges add 2 * 1 + 4 * 2 = 10 pixels: a text 100 wide needs 110, while one of 60
    // is raised to the minimum of 92.
    const int needed =
        std::max(QFontMetrics(b->font()).horizontalAdvance(shown) + 2 * kBorderWidth + 4 * kEdgeWidth,
                 kToggleMinWidth);
    b->resize(needed, kToggleHeight);
    connect(b, &ui::TQvPanelButton::OnClick, this, [this] { UpdateOK(); });
    // The widest toggle sets the column pitch; narrower ones keep their own width.
    FButtonWidth = std::max(FButtonWidth, needed);
    FButtonHeight = kToggleHeight;
    FButtons.push_back(b);
}

void TForm_MultiSel::Arrange()
{
    // At least one per row, which also keeps zero out of the divisions below.
    const int perRow = std::max(FButtonsPerRow, 1);
    const int count = static_cast<int>(FButtons.size());
    for (int i = 0; i < count; ++i)
        FButtons[static_cast<std::size_t>(i)]->move(
            kGroupEdge + (i % perRow) * (FButtonWidth + kToggleSpacing),
            kGroupEdge + (i / perRow) * (FButtonHeight + kToggleSpacing));
    // A partly filled last row counts.
    const int rows = (count + perRow - 1) / perRow;
    // Seven toggles 92 wide, three per row, make 3 rows and a group of 3 * 102 + 22 = 328 by 3 *
    // 45 + 22 = 157. The All On and All Off group then stands at x 102, y 157, the OK group at x
    // 328, and the dialog becomes 436 by 208.
    FGrpButtons->setGeometry(0, 0, perRow * (FButtonWidth + kToggleSpacing) + 22,
                             rows * (FButtonHeight + kToggleSpacing) + 22);
    const QRect grp = FGrpButtons->geometry();
    // Right-aligned below the toggles; never left of the form.
    FGrpTotal->move(std::max(0, grp.x() + grp.width() - FGrpTotal->width()), grp.y() + grp.height());
    // A single narrow column can be slimmer than the 226 pixels of the All On and All Off group;
    // OK and Cancel then stand right of that group.
    const int controlLeft = std::max(grp.x() + grp.width(), FGrpTotal->x() + FGrpTotal->width());
    FGrpControl->move(controlLeft, 0);
    SetClientSize(FGrpControl->x() + FGrpControl->width(),
                  std::max(FGrpTotal->y() + FGrpTotal->height(), FGrpControl->y() + FGrpControl->height()));
    UpdateOK();
}

int TForm_MultiSel::ShowModal()
{
    // The layout waits until here because every item has to be known.
    Arrange();
    if (!FButtons.empty())
        FButtons.front()->setFocus();
    return OwnedDialog::ShowModal();
}

// At least one toggle must be on before OK is available, unless FAllowAllOff permits none.
void TForm_MultiSel::UpdateOK()
{
    const bool any = std::any_of(FButtons.begin(), FButtons.end(),
                                 [](const ui::TQvPanelButton *b) { return b->Checked(); });
    FCmdOK->setEnabled(any || FAllowAllOff);
}

void TForm_MultiSel::SetAll(bool checked)
{
    for (ui::TQvPanelButton *b : FButtons)
        b->SetChecked(checked);
    // Called after the loop so that it judges the final state: All Off disables OK when an empty
    // choice is not allowed.
    UpdateOK();
}

// Changes the Checked flags in the list only on OK. False means cancelled or refused, with the
// list as it was.
bool SelectMultiple(QWidget *owner, const std::string &caption, std::vector<TMultiSelItem> &list,
                    int buttons_per_row, bool allow_all_off)
{
    if (!ui::BeginPopupEdit(owner))
        return false;
    bool result = false;
    {
        TForm_MultiSel dialog(owner);
        dialog.setWindowTitle(Q(caption));
        // Zero or a negative number keeps the dialog's own default.
        if (buttons_per_row > 0)
            dialog.SetButtonsPerRow(buttons_per_row);
        dialog.SetAllowAllOff(allow_all_off);
        for (const TMultiSelItem &item : list)
            dialog.AddItem(item.Text, item.Checked);
        if (dialog.ShowModal() == kModalOk) {
            // AddItem appended the buttons in list order, so the same index fits both.
            for (std::size_t i = 0; i < list.size(); ++i)
                list[i].Checked = dialog.Buttons()[i]->Checked();
            result = true;
        }
    }
    ui::EndPopupEdit(owner);
    return result;
}

// --------------------------------------------------------------- TForm_InputBox

namespace
{

// A line edit's limit when none is set.
constexpr int kNoLimit = 32767;

} // namespace

TForm_InputBox::TForm_InputBox(QWidget *owner) : OwnedDialog(owner)
{
    setObjectName("Form_InputBox");
    setWindowTitle("Input Text");
    SetClientSize(714, 121);
    FPaneCtrl = MakePanel(this, "PaneCtrl");
    // The right 114 pixels hold OK and Cancel; the remaining 600 hold the input.
    FPaneCtrl->setGeometry(714 - 114, 0, 114, 121);
    FPaneClient = MakePanel(this, "PaneClient");
    FPaneClient->setGeometry(0, 0, 714 - 114, 121);
    FEditInput = new QLineEdit(FPaneClient);
    FEditInput->setObjectName("EditInput");
    FEditInput->setGeometry(16, 16, 521, 37);
    FEditInput->setMaxLength(256);
    FLblPrompt = new QLabel(FPaneClient);
    FLblPrompt->setObjectName("LblPrompt");
    FLblPrompt->move(16, 16);
    FLblPrompt->hide();
    FCmdEdit = MakeButton(FPaneClient, "CmdEdit", "...", 545, 17, 41, 35);
    FCmdOpenFolder = MakeButton(FPaneClient, "CmdOpenFolder", "Open Save Folder", 16, 70, 161, 35);
    FCmdOpenFolder->hide();
    FCmdOK = MakeButton(FPaneCtrl, "CmdOK", "OK", 11, 16, 92, 35);
    FCmdCancel = MakeButton(FPaneCtrl, "CmdCancel", "Cancel", 11, 64, 92, 35);
    FCmdCancel->SetCancel(true);
    connect(FCmdEdit, &ui::TQvPanelButton::OnClick, this, [this] { CmdEditClick(); });
    connect(FCmdOpenFolder, &ui::TQvPanelButton::OnClick, this, [this] { CmdOpenFolderClick(); });
    connect(FCmdOK, &ui::TQvPanelButton::OnClick, this, [this] { accept(); });
    connect(FCmdCancel, &ui::TQvPanelButton::OnClick, this, [this] { reject(); });
}

std::string TForm_InputBox::Title() const
{
    return FLblPrompt->text().toStdString();
}

// Sets the prompt above the input, not the window caption. Positions are computed from fixed base
// values, so repeated calls do not add up, and an empty prompt restores the original layout.
void TForm_InputBox::SetTitle(const std::string &prompt)
{
    FLblPrompt->setText(Q(prompt));
    // Has to come before the height is read below. A prompt 20 high gives a shift of 28: the
    // client grows from 121 to 149 and the input moves from y 16 to 44.
    FLblPrompt->adjustSize();
    FLblPrompt->setVisible(!prompt.empty());
    // The rows below the prompt move down by its height.
    const int shift = prompt.empty() ? 0 : FLblPrompt->height() + 8;
    SetClientSize(714, 121 + shift);
    FPaneCtrl->setGeometry(714 - 114, 0, 114, 121 + shift);
    FPaneClient->setGeometry(0, 0, 714 - 114, 121 + shift);
    FEditInput->move(16, 16 + shift);
    FCmdEdit->move(545, 17 + shift);
    FCmdOpenFolder->move(16, 70 + shift);
}

std::string TForm_InputBox::Text() const
{
    return FEditInput->text().toStdString();
}

void TForm_InputBox::SetText(const std::string &text)
{
    FEditInput->setText(Q(text));
}

// Reports 0 for no limit, the counterpart of SetMaxLength, where zero or less selects kNoLimit.
int TForm_InputBox::MaxLength() const
{
    return FEditInput->maxLength() == kNoLimit ? 0 : FEditInput->maxLength();
}

void TForm_InputBox::SetMaxLength(int length)
{
    FEditInput->setMaxLength(length > 0 ? length : kNoLimit);
}

void TForm_InputBox::SetBaseDirectory(const std::string &folder)
{
    FBaseDirectory = folder;
    // The folder button appears only when there is a folder to open.
    FCmdOpenFolder->setVisible(!folder.empty());
}

void TForm_InputBox::CmdEditClick()
{
    std::string text = Text();
    // Passes the line edit's real limit rather than MaxLength(), whose 0 stands for no limit. The
    // text is replaced only if the editor reports success.
    if (ui::InputString(this, text, FEditInput->maxLength()))
        SetText(text);
}

void TForm_InputBox::CmdOpenFolderClick()
{
    OpenFolder(FBaseDirectory);
}

// Writes to text only on OK. An empty input can be confirmed too, so the return value, not the
// text, tells whether the user accepted.
bool InputText(QWidget *owner, const std::string &caption, std::string &text, const std::string &base_folder,
               int max_length)
{
    if (!ui::BeginPopupEdit(owner))
        return false;
    bool result = false;
    {
        TForm_InputBox dialog(owner);
        dialog.setWindowTitle(Q(caption));
        dialog.SetText(text);
        dialog.SetMaxLength(max_length);
        dialog.SetBaseDirectory(base_folder);
        if (dialog.ShowModal() == kModalOk) {
            text = dialog.Text();
            result = true;
        }
    }
    ui::EndPopupEdit(owner);
    return result;
}

} // namespace framework
