/*
 * Builds a scrolling pane of field buttons out of a frame format and reports the one clicked.
 * SetFrameFormat clears the pane and walks the headers, adding headings, row labels and buttons at
 * a running position (column, indent, y). The button and label widths are only the largest seen so
 * far during that walk, so buttons wait at x 0 until Arrange gives them their final place;
 * ShowModal runs it before the dialog opens. A click stores the field's ID and ends the dialog
 * with OK. The stream variant adds only a filter with a memory of its own.
 */
#include "ui/FieldSel.h"

#include "ui/DialogControls.h"

#include "framework/ui/FormInterfaces.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <memory>

namespace ethernet
{

using framework::ui::TQvButtonBase;

namespace
{

constexpr int kGap = 10;
constexpr int kTopPosition = 16;

// Qt takes a single "&" in a button text as the mark of a shortcut key, so "A & B" must be passed
// as "A && B" to show the character.
QString DoubleAmpersands(const std::string &text)
{
    return QString::fromStdString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

TForm_FieldSel::TForm_FieldSel(QWidget *owner) : TForm_ScrollBase(owner)
{
    setObjectName(QStringLiteral("Form_FieldSel"));
    setWindowTitle(QStringLiteral("Select Field"));
    resize(710, 560);
    // A click on a field confirms it.
    CmdOK()->hide();
}

TForm_FieldSel::~TForm_FieldSel() = default;

std::vector<TSelectButton *> TForm_FieldSel::SelectButtons() const
{
    const QList<TSelectButton *> list =
        PaneInner()->findChildren<TSelectButton *>(Qt::FindDirectChildrenOnly);
    return {list.begin(), list.end()};
}

std::vector<QLabel *> TForm_FieldSel::Labels() const
{
    const QList<QLabel *> list = PaneInner()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    return {list.begin(), list.end()};
}

void TForm_FieldSel::SetFrameFormat(const TFrameFormatDef &def, const THeaderList &header_list,
                                    const TFieldCheckFunc &check_func)
{
    QWidget *inner = PaneInner();
    const QList<QWidget *> old = inner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    const bool hadControls = !old.isEmpty();
    // The list is a copy of the child pointers, so deleting the widgets while walking it is sound.
    // They go at once rather than by deleteLater, so SelectButtons and Arrange can't meet old
    // buttons beside the new ones.
    for (QWidget *w : old)
        delete w;
    FCurrentColumn = 0;
    FIndent = 0;
    FYPosition = kTopPosition;
    FLabelWidth = 0;
    FButtonWidth = 0;
    FLastYGap = 0;

    const auto offer = [this, &check_func](const TFieldDef &field) {
        if (!check_func || check_func(field))
            AddButton(field);
        return true;
    };
    for (const std::string &id : header_list.Items()) {
        // A header the format doesn't define is skipped whole, without a heading.
        const TFrameHeader *header = def.FindHeader(id);
        if (header == nullptr)
            continue;
        AddHeading(header->Name);
        for (std::size_t e = 0; e < header->Count(); ++e) {
            const THeaderEntry &entry = header->Entry(e);
            if (const auto *field = dynamic_cast<const TFieldDef *>(&entry)) {
                offer(*field);
            } else if (const auto *group = dynamic_cast<const THeaderGroup *>(&entry)) {
                for (std::size_t r = 0; r < group->RowCount(); ++r) {
                    const TFieldsRow &row = group->Row(r);
                    AddRowLabel(row.Caption);
                    row.ForFields(offer);
                    EndRow();
                }
            }
        }
    }
    // A first fill is left to ShowModal to arrange; a refill may happen while the dialog is open,
    // so it is arranged here.
    if (hadControls)
        Arrange();
}

// Moves down only when the current line holds a button. AddButton has already moved on after a
// full line, so with 3 per row a third button followed by NewLine advances y once, not twice.
void TForm_FieldSel::NewLine()
{
    if (FCurrentColumn > 0)
        FYPosition += FButtonHeight + kGap;
    FCurrentColumn = 0;
}

void TForm_FieldSel::AddHeading(const std::string &caption)
{
    NewLine();
    if (FYPosition > kTopPosition)
        FYPosition += 8;
    auto *label = new QLabel(QString::fromStdString(caption), PaneInner());
    QFont bold = font();
    bold.setBold(true);
    label->setFont(bold);
    label->adjustSize();
    label->move(8, FYPosition);
    label->show();
    FYPosition += label->height() + kGap;
    FIndent = 0;
}

void TForm_FieldSel::AddRowLabel(const std::string &caption)
{
    NewLine();
    auto *label = new QLabel(QString::fromStdString(caption), PaneInner());
    label->adjustSize();
    label->move(16, FYPosition);
    label->show();
    const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
    // The widest label sets the indent for all row buttons, which keeps their columns aligned
    // across groups.
    FLabelWidth = std::max({FLabelWidth, textWidth, label->width()});
    FIndent = 1;
}

// Column and indent are kept on the button because its x depends on widths that later buttons may
// still raise; only y is final here.
void TForm_FieldSel::AddButton(const TFieldDef &field)
{
    auto *button = new TSelectButton(PaneInner());
    button->setFont(font());
    button->setText(DoubleAmpersands(field.Name));
    button->FieldID = field.ID;
    button->Column = FCurrentColumn;
    button->Indent = FIndent;
    button->resize(button->sizeHint());
    button->move(0, FYPosition);
    const int needed = std::max(button->fontMetrics().horizontalAdvance(button->text()) +
                                    2 * dialog::kBorderSize + 4 * dialog::kEdgeSize,
                                button->sizeHint().width());
    FButtonWidth = std::max(FButtonWidth, needed);
    FButtonHeight = button->height();
    connect(button, &TQvButtonBase::OnClick, this, [this, button] { ButtonClick(button); });
    // childrenRect in Arrange leaves out hidden widgets, so the button must be shown to count
    // towards the content size.
    button->show();
    if (++FCurrentColumn >= FButtonsPerRow) {
        FYPosition += FButtonHeight + kGap;
        FCurrentColumn = 0;
    }
}

void TForm_FieldSel::EndRow()
{
    NewLine();
    FIndent = 0;
}

void TForm_FieldSel::EnableField(std::string_view field_id, bool flag)
{
    for (TSelectButton *button : SelectButtons())
        if (button->FieldID == field_id) {
            button->setEnabled(flag);
            return;
        }
}

// Gives all buttons the common width and their x. With a label width of 90 and a button width of
// 150, an indented button in column 2 lands at 90 + 160 * 2 + 32 = 442. The first enabled button
// of the selected field gets the focus and is scrolled into view.
void TForm_FieldSel::Arrange()
{
    TSelectButton *active = nullptr;
    for (TSelectButton *button : SelectButtons()) {
        button->resize(FButtonWidth, button->height());
        button->move(button->Indent * FLabelWidth + (FButtonWidth + kGap) * button->Column + 32, button->y());
        if (active == nullptr && button->isEnabled() && button->FieldID == FSelectedField)
            active = button;
    }
    QWidget *inner = PaneInner();
    const QRect content = inner->childrenRect();
    // right() and bottom() name the last pixel inside the rectangle, hence the + 1. The width
    // never shrinks below the present one, while the height follows the content both ways.
    inner->resize(std::max(inner->width(), content.right() + 1 + kInnerBorder),
                  content.bottom() + 1 + kInnerBorder);
    SbVert()->setSingleStep(FButtonHeight + kGap);
    UpdateScrollRange();
    if (active != nullptr) {
        active->setFocus();
        EnsureVisible(active);
    }
}

int TForm_FieldSel::ShowModal()
{
    Arrange();
    return TForm_ScrollBase::ShowModal();
}

void TForm_FieldSel::ButtonClick(TSelectButton *button)
{
    FSelectedField = button->FieldID;
    done(framework::kModalOk);
}

void TForm_StreamFieldSel::SetFrameData(const TFrameData &frame_data)
{
    // Without a format the dialog keeps whatever buttons it had.
    if (frame_data.FrameFormat() == nullptr)
        return;
    SetFrameFormat(*frame_data.FrameFormat(), frame_data.HeaderList(), StreamModifierFilter());
}

TForm_FieldSel::TFieldCheckFunc TForm_StreamFieldSel::StreamModifierFilter()
{
    struct TSeen {
        bool MacDa = false;
        bool MacSa = false;
    };
    // Held by a shared pointer so that copies of the returned function count on the same flags;
    // with flags held by value, each copy would start its own walk.
    auto seen = std::make_shared<TSeen>();
    return [seen](const TFieldDef &field) {
        for (auto [tag, flag] : {std::pair{"MAC_DA", &TSeen::MacDa}, std::pair{"MAC_SA", &TSeen::MacSa}}) {
            // The tag is tested before the flags: of two "MAC_DA" fields the first returns false
            // and the second true, even when it is read-only.
            if (field.HasTag(tag)) {
                bool &first = (*seen).*flag;
                if (!first) {
                    first = true;
                    return false;
                }
                return true;
            }
        }
        return !field.Flags.Contains(ffRo) && !field.Flags.Contains(ffNoModifier);
    };
}

} // namespace ethernet
