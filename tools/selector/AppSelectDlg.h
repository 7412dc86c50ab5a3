// "Application Selection": the applications one row's unit can run, as
// picture check buttons in two rows of four, plus Not Used. The choice goes
// into the document's unit list (the row's text and the unit's application
// id); nothing is switched until the multi-unit page's Start.
#pragma once

#include "ImageButton.h"

#include <QDialog>

#include <array>

class CQvSelectorDoc;

class CQvAppSelectDlg : public QDialog
{
  public:
    static constexpr int kFirstButton = 1060;
    static constexpr int kOtu4 = 1066;
    static constexpr int kNotUsed = 1068;

    // `row` is the unit list's row, 1 to 16.
    CQvAppSelectDlg(int row, CQvSelectorDoc &doc, QWidget *parent = nullptr);

    void ArrangeButtons();
    void OnAppButton(int id);
    CQvImageCheckButton *Button(int id) const;
    // The checked button's id, 0 when none.
    int CheckedId() const { return checkedId_; }
    const std::array<QRect, 8> &Places() const { return places_; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    int row_;
    CQvSelectorDoc &doc_;
    int checkedId_ = 0;
    std::array<CQvImageCheckButton *, 9> buttons_{};
    std::array<QRect, 8> places_;
};
