// "Unit ID Selection": the unit ids 1-16 as picture check buttons in four
// rows, without the ids other units of the last unit-list read use; the own
// id is always offered. Choosing one sets the UnitID setting in memory.
#pragma once

#include "ImageButton.h"

#include <QDialog>

#include <array>

class CQvSelectorDoc;

class CQvUnitIdSelectDlg : public QDialog
{
  public:
    static constexpr int kFirstButton = 1010; // unit id 1; 1025 is unit id 16

    explicit CQvUnitIdSelectDlg(CQvSelectorDoc &doc, QWidget *parent = nullptr);

    void ArrangeButtons();
    void OnUnitButton(int id);
    CQvImageCheckButton *Button(int id) const;
    int CheckedId() const { return checkedId_; }
    const std::array<QRect, 16> &Places() const { return places_; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    CQvSelectorDoc &doc_;
    int checkedId_;
    std::array<CQvImageCheckButton *, 16> buttons_{};
    std::array<QRect, 16> places_;
};
