/*
 * Lets the operator spread the lanes over four lambda lists, with a fifth list for lanes that have
 * no lambda. The constructor sorts the lanes into the lists from mapping_, and from then on the
 * lists hold the working state, one item per lane with the lane number as its text. The move
 * buttons shift selected items and keep numeric order through InsertLane. mapping_ is written only
 * when accept() finds no unassigned lane, so a result of 1 means it holds the new mapping and 2
 * that it is unchanged.
 */
#include "LaneMappingDialog.h"

#include "luamodule/Controls.h"
#include "port/msgbox.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <vector>

namespace nerrick
{
namespace
{

constexpr int kUnassignedId = 1002;
// The arrays share a zero-based index: k = 0 is lambda 1, with list 1001 and buttons 4 and 5.
constexpr int kLambdaIds[kLambdas] = {1001, 1003, 1004, 1005};
constexpr const char *kLambdaLabels[kLambdas] = {"Lambda 1 ", "Lambda 2", "Lambda 3", "Lambda 4"};
constexpr int kToLambdaIds[kLambdas] = {4, 6, 8, 10};
constexpr int kBackIds[kLambdas] = {5, 7, 9, 11};
// Two full-width greater-than and less-than signs.
constexpr const char *kToLambdaCaption = "\xEF\xBC\x9E\xEF\xBC\x9E";
constexpr const char *kBackCaption = "\xEF\xBC\x9C\xEF\xBC\x9C";

QListWidget *LaneList(int id, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::number(id));
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    return list;
}

// The rows of the selected items, in list order.
std::vector<int> SelectedRows(const QListWidget &list)
{
    std::vector<int> rows;
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->isSelected())
            rows.push_back(row);
    }
    return rows;
}

} // namespace

void InsertLane(QListWidget &list, int lane)
{
    int row = 0;
    // Compares numbers, since as text 10 would sort before 9. The list must already be in order:
    // 12 put into 3 15 stops at row 1.
    while (row < list.count() && list.item(row)->text().toInt() <= lane)
        ++row;
    list.insertItem(row, QString::number(lane));
}

LaneMappingDialog::LaneMappingDialog(LaneLambda &mapping, QWidget *parent)
    : QDialog(parent), mapping_(mapping)
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Virtual Lane Mapping"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("LaneNo"), this), 0, 0);
    unassigned_ = LaneList(kUnassignedId, this);
    // Each lambda takes two grid rows, one per move button, so this list spans rows 1 to 8 and the
    // bottom buttons sit in row 9.
    grid->addWidget(unassigned_, 1, 0, 2 * kLambdas, 1);
    for (int k = 0; k < kLambdas; ++k) {
        auto *to = luamodule::IdButton(kToLambdaIds[k], kToLambdaCaption, this);
        auto *back = luamodule::IdButton(kBackIds[k], kBackCaption, this);
        grid->addWidget(to, 1 + 2 * k, 1);
        grid->addWidget(back, 2 + 2 * k, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(kLambdaLabels[k]), this), 1 + 2 * k, 2, 2, 1);
        lambdas_[static_cast<size_t>(k)] = LaneList(kLambdaIds[k], this);
        lambdas_[static_cast<size_t>(k)]->setMaximumHeight(110);
        grid->addWidget(lambdas_[static_cast<size_t>(k)], 1 + 2 * k, 3, 2, 1);
        connect(to, &QPushButton::clicked, this, [this, k] { moveToLambda(k); });
        connect(back, &QPushButton::clicked, this, [this, k] { moveBack(k); });
    }
    auto *ok = luamodule::IdButton(1006, "OK", this);
    auto *cancel = luamodule::IdButton(1007, "Cancel", this);
    auto *clearButton = luamodule::IdButton(3, "Clear", this);
    grid->addWidget(clearButton, 1 + 2 * kLambdas, 0);
    grid->addWidget(ok, 1 + 2 * kLambdas, 2);
    grid->addWidget(cancel, 1 + 2 * kLambdas, 3);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(clearButton, &QPushButton::clicked, this, [this] { clear(); });
    connect(unassigned_, &QListWidget::itemSelectionChanged, this, [this] { capUnassignedSelection(); });

    for (int lane = 0; lane < kLanes; ++lane) {
        const int lambda = mapping_[static_cast<size_t>(lane)];
        QListWidget *list =
            lambda >= 1 && lambda <= kLambdas ? lambdas_[static_cast<size_t>(lambda - 1)] : unassigned_;
        // Lanes are added in ascending order, which gives InsertLane the sorted lists it relies
        // on. The limit of five isn't applied here.
        list->addItem(QString::number(lane));
    }
}

void LaneMappingDialog::capUnassignedSelection()
{
    // After a click the current item is the lane just clicked, so the sixth one is the one
    // dropped. Deselecting it raises the signal again, but the nested call finds five selected and
    // stops.
    if (unassigned_->selectedItems().size() > kLanesPerLambda && unassigned_->currentItem() != nullptr)
        unassigned_->currentItem()->setSelected(false);
}

void LaneMappingDialog::moveToLambda(int lambda)
{
    QListWidget &target = *lambdas_[static_cast<size_t>(lambda)];
    std::vector<int> rows = SelectedRows(*unassigned_);
    // Negative when the starting mapping overfilled the lambda: ten lanes give -5. The check below
    // must therefore come before the cast to size_t, which would turn it into a huge number.
    const int free = kLanesPerLambda - target.count();
    if (rows.empty() || free <= 0)
        return;
    if (rows.size() > static_cast<size_t>(free))
        rows.resize(static_cast<size_t>(free));
    // Taking an item shifts the rows after it, so the rows are worked from the last to the first.
    // takeItem also hands over ownership, hence the delete.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QListWidgetItem *item = unassigned_->takeItem(*row);
        InsertLane(target, item->text().toInt());
        delete item;
    }
}

// Needs no check for free places, as the unassigned list can hold all the lanes.
void LaneMappingDialog::moveBack(int lambda)
{
    QListWidget &source = *lambdas_[static_cast<size_t>(lambda)];
    const std::vector<int> rows = SelectedRows(source);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QListWidgetItem *item = source.takeItem(*row);
        InsertLane(*unassigned_, item->text().toInt());
        delete item;
    }
}

void LaneMappingDialog::clear()
{
    unassigned_->clear();
    for (QListWidget *list : lambdas_)
        list->clear();
    for (int lane = 0; lane < kLanes; ++lane)
        unassigned_->addItem(QString::number(lane));
}

void LaneMappingDialog::accept()
{
    if (unassigned_->count() > 0) {
        port::messageBox(nullptr, "There is a lane belonging to no lambda.", "Virtual Lane Mapping",
                         MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // With the unassigned list empty, the 20 lanes are all in the lambda lists, so this pass sets
    // every entry of mapping_.
    for (int k = 0; k < kLambdas; ++k) {
        const QListWidget &list = *lambdas_[static_cast<size_t>(k)];
        for (int row = 0; row < list.count(); ++row) {
            const int lane = list.item(row)->text().toInt();
            if (lane >= 0 && lane < kLanes)
                mapping_[static_cast<size_t>(lane)] = k + 1;
        }
    }
    done(1);
}

} // namespace nerrick
