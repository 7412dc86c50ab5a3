/*
 * Provides two modal pickers for counters and the text form of a hidden-counter list.
 * SelectCounterByCategory fills a window with one button per counter, where a click picks an ID
 * and closes. EditHiddenCounters fills a window of checkable items from a name table and turns the
 * checks back into comma-separated IDs. Both windows are filled first and laid out by Arrange at
 * the start of ShowModal, because widths depend on the widest entry. The table helpers walk the
 * same range and skip the same heading entries, which keeps their check lists in step.
 */
#include "ui/CounterPickers.h"

#include "ui/DialogControls.h"

#include "framework/ParamKinds.h"
#include "framework/ui/ItemButton.h"
#include "framework/ui/PanelFonts.h"
#include "port/ui/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cctype>

namespace ethernet
{

using framework::TFrame_LogSettingCategory;
using framework::TItemQueryInfo;

namespace
{

bool SameTextNoCase(const std::string &a, const std::string &b)
{
    // Comparing the sizes first keeps std::equal from reading past the end of b. The casts are
    // needed because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

QRect WorkArea(const QWidget *w)
{
    const QScreen *screen =
        w != nullptr && w->screen() != nullptr ? w->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
}

// Centred on the owner's window (or the work area), kept inside the work area.
void CentreOn(QWidget &dialog, QWidget *owner)
{
    const QRect area = WorkArea(owner);
    const QRect base = owner != nullptr ? owner->window()->frameGeometry() : area;
    QPoint top_left = base.center() - QPoint(dialog.width() / 2, dialog.height() / 2);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A dialog wider than the work area therefore starts at its left edge.
    top_left.setX(
        std::clamp(top_left.x(), area.left(), std::max(area.left(), area.right() - dialog.width())));
    top_left.setY(
        std::clamp(top_left.y(), area.top(), std::max(area.top(), area.bottom() - dialog.height())));
    dialog.move(top_left);
}

constexpr int kLineGap = 10;
constexpr int kHeadingGap = 20;

} // namespace

// ------------------------------------------------------------------ grid layout

int TCategoryGridLayout::AddHeading()
{
    // Both cases leave 20 pixels below the last button. An open row still lacks its button height,
    // so that is added with the gap; a full row has already moved on by height plus 10, so only 10
    // more are added.
    if (FYPosition > kFirstTop || FCurrentColumn > 0)
        FYPosition += kHeadingGap + (FCurrentColumn > 0 ? FButtonHeight : -kLineGap);
    FCurrentColumn = 0;
    return FYPosition;
}

// Returns the new button's top and gives its column through the parameter, then moves on to the
// next cell. A heading takes no height of its own, so its first row of buttons starts level with
// it, to the right of the label.
int TCategoryGridLayout::AddButton(int &column)
{
    column = FCurrentColumn;
    const int top = FYPosition;
    if (++FCurrentColumn >= FButtonsPerRow) {
        FYPosition += FButtonHeight + kLineGap;
        FCurrentColumn = 0;
    }
    return top;
}

int TCategoryGridLayout::ContentHeight() const
{
    // A full row has already added its height and gap; an open one adds them here, so the content
    // ends 10 pixels below the last row either way.
    return FYPosition + (FCurrentColumn > 0 ? FButtonHeight + kLineGap : 0);
}

// ------------------------------------------------------------------ category selection

TForm_CategorySelection::TForm_CategorySelection(QWidget *owner) : TForm_ScrollBase(owner)
{
    setObjectName(QStringLiteral("Form_CategorySelection"));
    setWindowTitle(QStringLiteral("Item Selection"));
    CmdOK()->hide();
    CmdCancel()->hide();
    CmdApply()->hide();
}

void TForm_CategorySelection::AddCategory(const std::string &caption)
{
    // The grid is made at the first heading or button, so the number of buttons per row has to be
    // set before either is added.
    if (!FLayoutStarted) {
        FLayout = TCategoryGridLayout(FButtonsPerRow, kButtonHeight);
        FLayoutStarted = true;
    }
    const int top = FLayout.AddHeading();
    auto *label = new QLabel(PaneInner());
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setText(QString::fromStdString(caption));
    label->adjustSize();
    label->move(8, top);
    FLabelWidth = std::max(FLabelWidth, label->width());
    FHeadings.push_back(label);
}

void TForm_CategorySelection::AddButton(const std::string &caption, std::int32_t id)
{
    if (!FLayoutStarted) {
        FLayout = TCategoryGridLayout(FButtonsPerRow, kButtonHeight);
        FLayoutStarted = true;
    }
    auto *b = new TSelectButton(PaneInner());
    const QString text = QString::fromStdString(caption);
    // A doubled ampersand shows as a plain character instead of marking a shortcut. The width
    // below is measured from the undoubled text, as Arrange does too.
    b->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    b->setObjectName(QStringLiteral("BtnSelect%1").arg(FButtons.size()));
    b->Id = id;
    b->setProperty("Tag", id);
    const int top = FLayout.AddButton(b->Column);
    const int need =
        b->fontMetrics().horizontalAdvance(text) + 2 * dialog::kBorderSize + 4 * dialog::kEdgeSize;
    // One width serves the whole grid, growing with the widest caption. The x position stays 0
    // until Arrange knows the final label and button widths.
    FButtonWidth = std::max({FButtonWidth, need, kDefaultButtonWidth});
    b->setGeometry(0, top, FButtonWidth, kButtonHeight);
    b->installEventFilter(this);
    connect(b, &framework::ui::TQvPanelButton::OnClick, this, [this, b] {
        FSelectedIndex = b->Id;
        done(framework::kModalOk);
    });
    FButtons.push_back(b);
}

void TForm_CategorySelection::Arrange()
{
    // Within the panel (the main window), with room for the window's own
    // scroll bar when the buttons run lower.
    const QRect area = WorkArea(OwnerWidget()).intersected(port::ui::PanelArea(OwnerWidget()));
    // Rows too wide for the panel narrow their buttons, whose captions take
    // a smaller font as far as they need.
    const int fixed = FLabelWidth + 32 + SbVert()->width();
    // The 10 is the gap beside each button. With 1000 pixels of area, 150 fixed and 4 per row, 850
    // / 4 - 10 gives 202. When nothing positive is left, the buttons keep their width.
    const int fitting = (area.width() - fixed) / std::max(FButtonsPerRow, 1) - 10;
    if ((FButtonWidth + 10) * FButtonsPerRow + fixed > area.width() && fitting > 0) {
        FButtonWidth = fitting;
        for (TSelectButton *b : FButtons)
            framework::ui::FitFontToWidth(*b, b->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
                                          FButtonWidth - 2 * dialog::kBorderSize - 4 * dialog::kEdgeSize);
    }
    QWidget *focus = nullptr;
    for (TSelectButton *b : FButtons) {
        // The tops come from AddButton and stay. With width 120 and label width 60, column 2
        // starts at 130 * 2 + 84 = 344.
        b->setGeometry((FButtonWidth + 10) * b->Column + FLabelWidth + 24, b->y(), FButtonWidth,
                       kButtonHeight);
        if (b->Id == FSelectedIndex && focus == nullptr)
            focus = b;
    }
    const int height = FLayout.ContentHeight();
    int width = (FButtonWidth + 10) * FButtonsPerRow + FLabelWidth + 32;
    PaneInner()->setGeometry(0, 0, width, height);
    int client_height = height;
    // The window grows by the scroll bar's width, so that the bar takes no room from the buttons.
    if (client_height > area.height()) {
        width += SbVert()->width();
        client_height = area.height();
    }
    SetPaneLayout(width, 0);
    setFixedSize(width, client_height);
    SbVert()->setSingleStep(kButtonHeight + 10);
    UpdateScrollRange();
    CentreOn(*this, OwnerWidget());
    // Set after the scroll range, since eventFilter scrolls a newly focused button into view.
    if (focus != nullptr)
        focus->setFocus();
}

int TForm_CategorySelection::ShowModal()
{
    Arrange();
    return TForm_ScrollBase::ShowModal();
}

bool TForm_CategorySelection::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Escape closes only without Shift, Ctrl or Alt. The result tells the callers whether the key
    // was used up or still needs its normal handling.
    if (key != Qt::Key_Escape || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    done(framework::kModalCancel);
    return true;
}

bool TForm_CategorySelection::eventFilter(QObject *watched, QEvent *event)
{
    // The form sees the keys before its buttons do.
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (FormKeyDown(k->key(), k->modifiers()))
            return true;
    } else if (event->type() == QEvent::FocusIn) {
        if (auto *w = qobject_cast<QWidget *>(watched))
            EnsureVisible(w);
    }
    return TForm_ScrollBase::eventFilter(watched, event);
}

void TForm_CategorySelection::keyPressEvent(QKeyEvent *event)
{
    if (!FormKeyDown(event->key(), event->modifiers()))
        TForm_ScrollBase::keyPressEvent(event);
}

// On entry `id` is the button to preselect; it is written only after a choice, so a cancelled
// window leaves it alone. The None button yields -1.
bool SelectCounterByCategory(QWidget *owner, const std::vector<TItemQueryInfo> &records,
                             const framework::TListParameter &param, int buttons_per_row, bool with_none,
                             std::int32_t &id)
{
    TForm_CategorySelection form(owner);
    form.setWindowTitle(QString::fromStdString(param.Title()));
    if (buttons_per_row > 0)
        form.SetButtonsPerRow(buttons_per_row);
    if (with_none)
        form.AddButton("None", -1);
    // Categories in the order of their first record.
    std::vector<std::string> categories;
    // Records flagged ciNoChart or without a category get no button. Collecting the categories
    // first brings records of one category together even when they are scattered through the list.
    for (const TItemQueryInfo &r : records) {
        if (r.Flags.Contains(framework::ciNoChart) || r.Category.empty())
            continue;
        if (std::find(categories.begin(), categories.end(), r.Category) == categories.end())
            categories.push_back(r.Category);
    }
    std::string last;
    bool any = false;
    for (const std::string &category : categories) {
        for (const TItemQueryInfo &r : records) {
            if (r.Category != category || r.Flags.Contains(framework::ciNoChart))
                continue;
            // Categories are matched exactly, but neighbouring ones that differ only in case share
            // a heading: "Errors" followed by "errors" shows one.
            if (!any || !SameTextNoCase(last, category))
                form.AddCategory(category);
            last = category;
            any = true;
            form.AddButton(r.Name, r.ID);
        }
    }
    form.SetSelectedIndex(id);
    if (form.ShowModal() != framework::kModalOk)
        return false;
    id = form.SelectedIndex();
    return true;
}

// ------------------------------------------------------------------ counter item window

TForm_CounterItemSel::TForm_CounterItemSel(QWidget *owner) : TForm_ScrollBase(owner)
{
    setObjectName(QStringLiteral("Form_CounterItemSel"));
    setWindowTitle(QStringLiteral("Counter Item"));
    CmdApply()->hide();
}

void TForm_CounterItemSel::AddCategory(const std::string &caption)
{
    auto *frame = new TFrame_LogSettingCategory(PaneInner());
    frame->SetCategory(caption);
    // A QRect's bottom() is its last row inside, so the next frame starts one below it. Arrange
    // stacks the frames again at their final width.
    const int top = FCategories.empty() ? kInnerBorder : FCategories.back()->geometry().bottom() + 1;
    frame->move(0, top);
    frame->SetOnCtrlEnter([this](QWidget *sender) { ControlEntered(sender); });
    FCategories.push_back(frame);
    FCurrentCategory = frame;
}

void TForm_CounterItemSel::AddItem(const std::string &caption, const std::string &id_str, bool selected)
{
    if (FCurrentCategory == nullptr)
        AddCategory(FDefaultCategoryName);
    // The count before adding is the new item's place in its frame. FItems keeps it with the
    // string ID, which is how ItemButton finds the button again; with duplicate IDs the first one
    // is found.
    const int index = FCurrentCategory->GetCount();
    FCurrentCategory->AddItem(caption, framework::mdCounter, static_cast<std::int32_t>(FItems.size()),
                              selected);
    FItems.push_back({id_str, FCurrentCategory, index});
}

framework::ui::TQvPanelButton *TForm_CounterItemSel::ItemButton(const std::string &id_str) const
{
    for (const TItem &item : FItems)
        if (item.Id == id_str)
            return item.Category->Item(item.Index);
    return nullptr;
}

bool TForm_CounterItemSel::ItemSelected(const std::string &id_str) const
{
    const framework::ui::TQvPanelButton *b = ItemButton(id_str);
    return b != nullptr && b->Checked();
}

void TForm_CounterItemSel::Arrange()
{
    // The pane is at least as wide as the widest category (its items and
    // its All On/All Off buttons are placed for the category's own width),
    // left of the window's own scroll bar; OK and Cancel keep their gap at
    // its right and the window its margin beyond them.
    const int bar = SbVert()->width();
    // Both distances are measured before anything moves, as the later resize would change them.
    const int button_gap = CmdOK()->x() - PaneClient()->width();
    const int right_margin = width() - CmdOK()->geometry().right() - 1;
    int inner_width = PaneScroll()->width() - bar;
    for (const TFrame_LogSettingCategory *frame : FCategories)
        inner_width = std::max(inner_width, frame->width());
    if (inner_width + bar > PaneClient()->width()) {
        const int pane_width = inner_width + bar;
        const int button_left = pane_width + button_gap;
        for (QWidget *b : {static_cast<QWidget *>(CmdOK()), static_cast<QWidget *>(CmdCancel())})
            b->move(button_left, b->y());
        // The old size limits would hold back the resize, so they are lifted first.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(button_left + CmdOK()->width() + right_margin, height());
        SetPaneLayout(pane_width, 0);
    }
    int bottom = kInnerBorder;
    for (TFrame_LogSettingCategory *frame : FCategories) {
        frame->move(0, bottom);
        frame->resize(inner_width, frame->height());
        bottom = frame->geometry().bottom() + 1;
    }
    PaneInner()->setGeometry(0, 0, inner_width, bottom);
    const int lower = PaneScroll()->height() - bottom;
    if (lower > 0) {
        // Gives up the pane's unused height but stays 24 pixels below Cancel. At height 500 with
        // Cancel's bottom at 130, 200 unused gives 300, while 400 unused gives 154 rather than
        // 100.
        const int shrunk = std::max(height() - lower, CmdCancel()->geometry().bottom() + 24);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(width(), shrunk);
    }
    UpdateScrollRange();
}

int TForm_CounterItemSel::ShowModal()
{
    Arrange();
    return TForm_ScrollBase::ShowModal();
}

// ------------------------------------------------------------------ hidden counters

std::vector<std::string> SplitCommaText(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // Blank parts are dropped and spaces around a part trimmed: " 12, ,7," gives "12" and "7".
    // After the last part, start is one past the size and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        const auto first = part.find_first_not_of(' ');
        const auto last = part.find_last_not_of(' ');
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
        if (!part.empty())
            out.push_back(part);
        start = end + 1;
    }
    return out;
}

// Nothing is quoted, so an ID must hold no comma to survive SplitCommaText.
std::string JoinCommaText(const std::vector<std::string> &ids)
{
    std::string out;
    for (const std::string &id : ids) {
        if (!out.empty())
            out += ',';
        out += id;
    }
    return out;
}

namespace
{

int LastIndex(const TNameIdTable &table, int high_index)
{
    // The index is inclusive and the size is cast to int before the subtraction, so an empty table
    // gives -1 and the loops do not run.
    return std::min(high_index, static_cast<int>(table.size()) - 1);
}

} // namespace

// Returns one check per counter, none for the empty entries that serve as headings, so positions
// here are not table indexes.
std::vector<bool> HiddenCounterChecks(const TNameIdTable &table, int high_index,
                                      const std::string &comma_text, bool invert)
{
    const std::vector<std::string> hidden = SplitCommaText(comma_text);
    std::vector<bool> checks;
    for (int i = 0; i <= LastIndex(table, high_index); ++i) {
        const TNameIdPair &pair = table[static_cast<std::size_t>(i)];
        if (pair.IsEmpty())
            continue;
        const bool listed = std::find(hidden.begin(), hidden.end(), pair.ID) != hidden.end();
        // Without `invert` a check means the counter is listed as hidden; with it, a check means
        // it is not listed. A listed ID gives true and false respectively.
        checks.push_back(listed != invert);
    }
    return checks;
}

std::string HiddenCounterText(const TNameIdTable &table, int high_index, const std::vector<bool> &checks,
                              bool invert)
{
    std::vector<std::string> ids;
    std::size_t n = 0;
    for (int i = 0; i <= LastIndex(table, high_index); ++i) {
        const TNameIdPair &pair = table[static_cast<std::size_t>(i)];
        if (pair.IsEmpty())
            continue;
        // The same test as in HiddenCounterChecks, solved for "listed". A counter beyond the end
        // of `checks` is left out of the text.
        if (n < checks.size() && checks[n] != invert)
            ids.push_back(pair.ID);
        ++n;
    }
    return JoinCommaText(ids);
}

// `comma_text` changes only on OK. It is then rebuilt from the table, so an ID outside the table's
// range drops out of it.
bool EditHiddenCounters(QWidget *owner, const TNameIdTable &table, int high_index,
                        const std::string &default_category, bool invert, std::string &comma_text)
{
    TForm_CounterItemSel form(owner);
    form.SetDefaultCategoryName(default_category);
    const std::vector<bool> checks = HiddenCounterChecks(table, high_index, comma_text, invert);
    std::size_t n = 0;
    for (int i = 0; i <= LastIndex(table, high_index); ++i) {
        const TNameIdPair &pair = table[static_cast<std::size_t>(i)];
        if (pair.IsEmpty())
            form.AddCategory(pair.Name);
        else
            form.AddItem(pair.Name, pair.ID, checks[n++]);
    }
    if (form.ShowModal() != framework::kModalOk)
        return false;
    std::vector<bool> now;
    // Read back in table order, without headings, to match the positions HiddenCounterText counts.
    for (int i = 0; i <= LastIndex(table, high_index); ++i) {
        const TNameIdPair &pair = table[static_cast<std::size_t>(i)];
        if (!pair.IsEmpty())
            now.push_back(form.ItemSelected(pair.ID));
    }
    comma_text = HiddenCounterText(table, high_index, now, invert);
    return true;
}

} // namespace ethernet
