// The virtual-lane mapping dialog: 20 virtual lanes over four lambdas, five
// lanes each, moved between the unassigned list and the lambda lists.
#pragma once

#include <QDialog>

#include <array>

class QListWidget;

namespace nerrick
{

constexpr int kLanes = 20;
constexpr int kLambdas = 4;
constexpr int kLanesPerLambda = 5;

// Lambda of each lane: 1 to 4, anything else for none.
using LaneLambda = std::array<int, kLanes>;

class LaneMappingDialog : public QDialog
{
  public:
    // Shows the mapping; OK writes it back into `mapping`.
    explicit LaneMappingDialog(LaneLambda &mapping, QWidget *parent = nullptr);

    void reject() override { done(2); }

  private:
    void capUnassignedSelection();
    void moveToLambda(int lambda);
    void moveBack(int lambda);
    void clear();
    void accept() override;

    LaneLambda &mapping_;
    QListWidget *unassigned_ = nullptr;
    std::array<QListWidget *, kLambdas> lambdas_{};
};

// Puts the lane into the list before the first lane with a greater number,
// or at the end.
void InsertLane(QListWidget &list, int lane);

} // namespace nerrick
