/*
 * A tree of nodes that each drive one push button. Create makes the buttons and numbers them,
 * Layout then places each group's children to its right, and DrawLines reads the resulting button
 * positions, so the calls must come in that order. DiagramParent has to be set before Create.
 * Selection calls run down to the leaves, and the chosen value comes back up. Deleting a group
 * deletes its children, and each node deletes its button.
 */
#include "MapDiagram.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

QWidget *CQvMapNode::DiagramParent = nullptr;
// The counters are shared by all nodes and run on from tree to tree until RestartIds is called.
int CQvMapNode::NextLeafId = CQvMapNode::kFirstLeafId;
int CQvMapNode::NextGroupId = CQvMapNode::kFirstGroupId;

namespace
{

const char *const kIdProperty = "mapButtonId";

// A font by its character cell height in pixels and weight.
QFont MapFont(int cellHeight, bool underline)
{
    QFont font("Arial");
    // Integer division: a cell of 18 gives 14 pixels and a cell of 22 gives 17.
    font.setPixelSize(cellHeight * 4 / 5); // the cell holds the internal leading
    font.setWeight(QFont::ExtraBold);
    font.setUnderline(underline);
    return font;
}

// Window rectangles: right and bottom lie one past the last pixel.
int RightOf(const QRect &r)
{
    return r.x() + r.width();
}
int BottomOf(const QRect &r)
{
    return r.y() + r.height();
}
int CentreY(const QRect &r)
{
    return (r.y() + BottomOf(r)) / 2;
}
QPoint Centre(const QRect &r)
{
    return {(r.x() + RightOf(r)) / 2, CentreY(r)};
}

} // namespace

int MapButtonId(const QWidget *button)
{
    if (button == nullptr)
        return -1;
    const QVariant id = button->property(kIdProperty);
    return id.isValid() ? id.toInt() : -1;
}

CQvMapNode::~CQvMapNode()
{
    // The button is also a Qt child of its window. If the window destroyed it first, the QPointer
    // is null and this does nothing.
    delete button_.data();
}

void CQvMapNode::RestartIds()
{
    NextLeafId = kFirstLeafId;
    NextGroupId = kFirstGroupId;
}

QRect CQvMapNode::ButtonRect() const
{
    if (button_ == nullptr)
        return {};
    // The static may by now name another window than the button's parent. mapTo then translates
    // the position, which requires DiagramParent to be an ancestor of the button.
    if (button_->parentWidget() == DiagramParent || DiagramParent == nullptr)
        return button_->geometry();
    return QRect(button_->mapTo(DiagramParent, QPoint(0, 0)), button_->size());
}

void CQvMapNode::MakeButton(const QRect &rect, bool visible, bool flat)
{
    auto *button = new QPushButton(QString::fromStdString(Name), DiagramParent);
    button->setGeometry(rect);
    button->setFlat(flat);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(Font);
    // NextId is virtual, so the node type decides which range the id comes from. MapButtonId reads
    // it back from this property.
    button->setProperty(kIdProperty, NextId());
    button->setAccessibleName(QString::fromStdString(Name));
    button->setVisible(visible);
    button_ = button;
}

int CQvMapNode::GetBottom() const
{
    return BottomOf(ButtonRect());
}
int CQvMapNode::GetRight() const
{
    return RightOf(ButtonRect());
}
void CQvMapNode::MoveBy(int dx, int dy)
{
    if (button_ != nullptr)
        button_->move(button_->pos() + QPoint(dx, dy));
}
int CQvMapNode::GetLeft() const
{
    return ButtonRect().x();
}
int CQvMapNode::GetTop() const
{
    return ButtonRect().y();
}

// --- group -----------------------------------------------------------------

CQvMapGroupNode::CQvMapGroupNode() : CQvMapGroupNode(std::string()) {}

CQvMapGroupNode::CQvMapGroupNode(std::string name) : CQvMapNode(std::move(name))
{
    Font = MapFont(18, false);
}

CQvMapGroupNode::~CQvMapGroupNode()
{
    for (CQvMapNode *child : Children)
        delete child;
}

// An unnamed group also gets a button, but a hidden one, because Layout and DrawLines need its
// position. The group takes its id before its children do, and all buttons share one rectangle
// until Layout runs.
void CQvMapGroupNode::Create(const QRect &rect)
{
    MakeButton(rect, !Name.empty(), true);
    for (CQvMapNode *child : Children)
        child->Create(rect);
}

// The group's own button must already be in place. With its right edge at 150, children go to x =
// 200. If it starts at y = 50 and the first child spans two rows, the second child goes to 50 + 2
// * 65 = 180.
void CQvMapGroupNode::Layout()
{
    if (Children.empty()) {
        // A group with nothing below it stays on view as a greyed button.
        if (button_ != nullptr)
            button_->setEnabled(false);
        return;
    }
    int y = ButtonRect().y();
    for (CQvMapNode *child : Children) {
        const QRect own = ButtonRect();
        if (QPushButton *b = child->GetButton()) {
            b->setGeometry(RightOf(own) + kGap, y, ChildWidth, kButtonHeight);
            b->raise();
        }
        child->Layout();
        if (QPushButton *b = child->GetButton())
            b->setVisible(!child->Name.empty());
        y += kRowPitch * child->CountRows();
    }
    // This has to wait until the children are laid out, because GetHeight reads the last child's
    // button height, and that child may itself have been stretched.
    if (Stretch != 0 && button_ != nullptr)
        button_->resize(ChildWidth, GetHeight());
}

void CQvMapGroupNode::DrawLines(QPainter &painter)
{
    const QRect o = ButtonRect();
    for (CQvMapNode *child : Children) {
        // This skips the child's whole subtree and its label, not just the one line.
        if (child->DrawLine == 0)
            continue;
        const QRect c = child->GetButton() != nullptr ? child->GetButton()->geometry() : QRect();
        // Lines pass through the centre of an unnamed group's hidden button, so they look unbroken
        // there. A stretched group starts each line at the child's own height, which keeps it
        // horizontal.
        QPoint from;
        if (Name.empty())
            from = Centre(o);
        else if (Stretch != 0)
            from = QPoint(RightOf(o), CentreY(c));
        else
            from = QPoint(RightOf(o), CentreY(o));
        const QPoint to = child->Name.empty() ? Centre(c) : QPoint(c.x(), CentreY(c));
        painter.save();
        // A group counts as selected when a leaf below it is, so the whole path to the chosen leaf
        // turns red.
        QPen pen = child->IsSelected() ? QPen(QColor(255, 0, 0), 5) : QPen(Qt::black, 4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(from, to);
        painter.restore();
        if (!child->Label.empty()) {
            const QString label = QString::fromStdString(child->Label);
            // Roughly centres the text at 3 pixels per character either side of the middle:
            // between 310 and 360, "x10" starts at 335 - 9 = 326.
            const int x = (RightOf(o) + c.x()) / 2 - 3 * static_cast<int>(label.size());
            painter.setBackgroundMode(Qt::TransparentMode);
            const QFontMetrics metrics(painter.font());
            // drawText takes a baseline, so adding the ascent puts the top of the text 5 pixels
            // above the child's top.
            painter.drawText(x, c.y() - 5 + metrics.ascent(), label);
        }
        child->DrawLines(painter);
    }
    // The box spans the direct children's width plus 10 pixels each side, and the group's height
    // plus 7 above and below. Two leaves give a height of 45 + 65 = 110.
    if (Boxed != 0 && !Children.empty()) {
        int left = 0;
        int right = 0;
        bool first = true;
        for (CQvMapNode *child : Children) {
            const QRect c = child->GetButton() != nullptr ? child->GetButton()->geometry() : QRect();
            left = first ? c.x() : std::min(left, c.x());
            right = first ? RightOf(c) : std::max(right, RightOf(c));
            first = false;
        }
        painter.save();
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // A window rectangle's right and bottom are exclusive.
        painter.drawRect(
            QRect(QPoint(left - 10, o.y() - 7), QPoint(right + 10 - 1, o.y() + GetHeight() + 7 - 1)));
        painter.restore();
    }
}

void CQvMapGroupNode::AddChild(CQvMapNode *node)
{
    Children.push_back(node);
}

int CQvMapGroupNode::CountRows() const
{
    // An empty group still occupies a row, so the next sibling does not land on top of it.
    if (Children.empty())
        return 1;
    int rows = 0;
    for (const CQvMapNode *child : Children)
        rows += child->CountRows();
    return rows;
}

// The distance from the first child's top to the bottom of the last child's button. A two-row
// child followed by one with a 45-pixel button gives 45 + 2 * 65 = 175.
int CQvMapGroupNode::GetHeight() const
{
    if (Children.empty())
        return kButtonHeight;
    int rows = 0;
    for (std::size_t i = 0; i + 1 < Children.size(); ++i)
        rows += Children[i]->CountRows();
    const QPushButton *last = Children.back()->GetButton();
    return (last != nullptr ? last->height() : kButtonHeight) + kRowPitch * rows;
}

bool CQvMapGroupNode::IsSelected() const
{
    if (Selected != 0)
        return true;
    return std::any_of(Children.begin(), Children.end(), [](const CQvMapNode *c) { return c->IsSelected(); });
}

void CQvMapGroupNode::SetSelected(bool flag)
{
    Selected = flag ? 1 : 0;
    if (button_ != nullptr)
        button_->setDown(false);
}

// The recursive call stands before `|| any` so that it is not short-circuited: each leaf must see
// the id, because the ones that do not match clear their old selection.
bool CQvMapGroupNode::SelectById(int id)
{
    bool any = false;
    for (CQvMapNode *child : Children)
        any = child->SelectById(id) || any;
    return any;
}

bool CQvMapGroupNode::SelectByValue(int32_t value)
{
    bool any = false;
    for (CQvMapNode *child : Children)
        any = child->SelectByValue(value) || any;
    return any;
}

// Returns the first positive value in child order. A selected leaf with a value of 0 or less would
// read as no selection.
int32_t CQvMapGroupNode::GetSelectedValue() const
{
    for (const CQvMapNode *child : Children)
        if (const int32_t value = child->GetSelectedValue(); value > 0)
            return value;
    return -1;
}

// Clears the groups' own flags down the tree but leaves the leaves' selection alone.
bool CQvMapGroupNode::HandleClick(int id)
{
    SetSelected(false);
    bool any = false;
    for (CQvMapNode *child : Children)
        any = child->HandleClick(id) || any;
    return any;
}

int CQvMapGroupNode::GetBottom() const
{
    int bottom = CQvMapNode::GetBottom();
    // isHidden() reflects the button's own setting, so this also works before the window is shown,
    // when isVisible() is still false. A hidden child is passed over together with its subtree.
    for (const CQvMapNode *child : Children)
        if (child->GetButton() != nullptr && !child->GetButton()->isHidden())
            bottom = std::max(bottom, child->GetBottom());
    return bottom;
}

int CQvMapGroupNode::GetRight() const
{
    int right = CQvMapNode::GetRight();
    for (const CQvMapNode *child : Children)
        if (child->GetButton() != nullptr && !child->GetButton()->isHidden())
            right = std::max(right, child->GetRight());
    return right;
}

void CQvMapGroupNode::MoveBy(int dx, int dy)
{
    CQvMapNode::MoveBy(dx, dy);
    for (CQvMapNode *child : Children)
        child->MoveBy(dx, dy);
}

// --- leaf ------------------------------------------------------------------

CQvMapLeafNode::CQvMapLeafNode(std::string name, int32_t value) : CQvMapLeafNode(std::move(name), value, true)
{
}

CQvMapLeafNode::CQvMapLeafNode(std::string name, int32_t value, bool drawLine)
    : CQvMapNode(std::move(name)), Value(value)
{
    DrawLine = drawLine ? 1 : 0;
    Font = MapFont(22, true);
}

void CQvMapLeafNode::Create(const QRect &rect)
{
    MakeButton(rect, true, false);
}

bool CQvMapLeafNode::SelectById(int id)
{
    // Assigned either way, so a leaf that does not match is deselected. Ids are unique between
    // restarts, which leaves at most one leaf selected.
    Selected = MapButtonId(button_) == id ? 1 : 0;
    return Selected != 0;
}

bool CQvMapLeafNode::SelectByValue(int32_t value)
{
    Selected = Value == value ? 1 : 0;
    return Selected != 0;
}
