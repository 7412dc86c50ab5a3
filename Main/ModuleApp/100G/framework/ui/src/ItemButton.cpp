/*
 * Builds one category block of a log settings dialog: a grey rule, a bold category name and, below
 * them, a three-column grid of toggle buttons, one for each added item. AddItem places a button,
 * grows the frame to hold its row and remembers it; GetItem and EnableAll later work on the same
 * list, so an item's index is the order in which it was added. When an item button takes the
 * focus, the event filter passes it to the owner's handler, so that a scrolling dialog can bring
 * it into view.
 */
#include "framework/ui/ItemButton.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>

namespace framework
{

namespace
{

constexpr int kFrameWidth = 710;
constexpr int kFrameHeight = 129;
constexpr int kColumns = 3;
constexpr int kColumnGap = 16;
const QRect kHlineRect{8, 8, 689, 3};
const QRect kSpace1Rect{16, 64, 681, 49};

// A caption that shows every "&" as it is.
QString LiteralCaption(const std::string &text)
{
    QString caption = QString::fromStdString(text);
    // "R&D" becomes "R&&D", since a single "&" in a button caption marks a shortcut key.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

} // namespace

TItemButton::TItemButton(QWidget *owner) : ui::TQvPanelButton(owner)
{
    SetStyle(ui::btToggle);
}

TFrame_LogSettingCategory::TFrame_LogSettingCategory(QWidget *owner) : QWidget(owner)
{
    setObjectName("Frame_LogSettingCategory");
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    resize(kFrameWidth, kFrameHeight);

    FHline = new QFrame(this);
    FHline->setObjectName("hline");
    FHline->setGeometry(kHlineRect);
    FHline->setFrameShape(QFrame::NoFrame);
    // With NoFrame the QFrame draws no line of its own; the filled background is what makes the
    // rule visible.
    FHline->setAutoFillBackground(true);
    QPalette grey = FHline->palette();
    grey.setColor(QPalette::Window, ui::SysColor::BtnShadow);
    FHline->setPalette(grey);

    FLblCategory = new QLabel(this);
    FLblCategory->setObjectName("LblCategory");
    QFont bold = font();
    bold.setBold(true);
    FLblCategory->setFont(bold);
    // Plain text keeps a name that contains markup literal, so Category() reads back what
    // SetCategory put in.
    FLblCategory->setTextFormat(Qt::PlainText);
    FLblCategory->move(8, 16);

    auto make = [this](const char *name, const char *caption, int left,
                       void (TFrame_LogSettingCategory::*click)()) {
        auto *b = new ui::TQvPanelButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(caption));
        b->setGeometry(left, 16, 89, 35);
        b->hide();
        connect(b, &ui::TQvButtonBase::OnClick, this, [this, click] { (this->*click)(); });
        return b;
    };
    FBtnEnableAll = make("BtnEnableAll", "All On", 504, &TFrame_LogSettingCategory::BtnEnableAllClick);
    FBtnDisableAll = make("BtnDisableAll", "All Off", 608, &TFrame_LogSettingCategory::BtnDisableAllClick);

    FSpace1 = new QWidget(this);
    FSpace1->setObjectName("space1");
    FSpace1->setGeometry(kSpace1Rect);
    FSpace1->hide();
}

TFrame_LogSettingCategory::~TFrame_LogSettingCategory() = default;

std::string TFrame_LogSettingCategory::Category() const
{
    return FLblCategory->text().toStdString();
}

void TFrame_LogSettingCategory::SetCategory(const std::string &caption)
{
    FLblCategory->setText(QString::fromStdString(caption));
    FLblCategory->adjustSize();
}

// The cell spans a whole row, and its height is also the distance between rows. With the 681 x 49
// cell at (16, 64) and a 35-pixel button, each column is (681 - 32) / 3 = 216 wide, so index 4
// (column 1, row 1) lands at left 248, top 113.
QRect TFrame_LogSettingCategory::ItemGeometry(int index, const QRect &cell, int button_height)
{
    const int width = (cell.width() - 2 * kColumnGap) / kColumns;
    const int gap = cell.height() - button_height;
    const int left = (index % kColumns) * (width + kColumnGap) + cell.left();
    const int top = (index / kColumns) * (button_height + gap) + cell.top();
    return {left, top, width, button_height};
}

TItemButton *TFrame_LogSettingCategory::AddItem(const std::string &name, TMeasDataType data_type,
                                                std::int32_t item_id, bool is_enabled)
{
    // Taken before the button joins the list, so it is the index of the next free cell.
    const int index = GetCount();
    auto *button = new TItemButton(this);
    button->setText(LiteralCaption(name));
    button->DataType = data_type;
    button->ItemID = item_id;
    button->SetChecked(is_enabled);
    button->installEventFilter(this);
    const QRect cell = FSpace1->geometry();
    const QRect place = ItemGeometry(index, cell, button->height());
    button->setGeometry(place);
    button->show();
    FButtons.push_back(button);

    // A single item needs no group switches, so they stay hidden until the second one arrives.
    if (GetCount() >= 2) {
        FBtnEnableAll->show();
        FBtnDisableAll->show();
    }
    const int gap = cell.height() - place.height();
    // QRect::bottom() is the last pixel inside, hence the + 1. One row ends at 113 and two rows at
    // 162, so only every third item after the first changes the height.
    resize(width(), place.bottom() + 1 + gap);
    return button;
}

TItemButton *TFrame_LogSettingCategory::Item(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return FButtons[static_cast<std::size_t>(index)];
}

bool TFrame_LogSettingCategory::GetItem(int index, TMeasDataType &data_type, std::int32_t &item_id,
                                        bool &is_enabled) const
{
    const TItemButton *b = Item(index);
    if (b == nullptr)
        return false;
    data_type = b->DataType;
    item_id = b->ItemID;
    is_enabled = b->Checked();
    return true;
}

void TFrame_LogSettingCategory::EnableAll(bool flag, bool scroll)
{
    for (TItemButton *b : FButtons)
        b->SetChecked(flag);
    // Without scrolling, the focus handler is not called either.
    if (!scroll)
        return;
    // Inside a scroll area the area scrolls; a dialog that scrolls its
    // content itself does so from OnCtrlEnter.
    for (QWidget *w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(this, 0, 0);
            break;
        }
    if (FOnCtrlEnter)
        FOnCtrlEnter(this);
}

void TFrame_LogSettingCategory::OnButtonEnter(QWidget *sender)
{
    if (FOnCtrlEnter)
        FOnCtrlEnter(sender);
}

bool TFrame_LogSettingCategory::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto *b = qobject_cast<TItemButton *>(watched))
            OnButtonEnter(b);
    // The focus event is only observed here; the base class result lets it go on to the button.
    return QWidget::eventFilter(watched, event);
}

} // namespace framework
