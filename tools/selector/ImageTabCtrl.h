// The view's tab strip: each tab is a picture, its left half while the tab
// is selected (with a 3-pixel line in the button face colour along its
// bottom, so it runs into the page below) and its right half otherwise.
#pragma once

#include <QTabBar>

#include <vector>

class CQvStateImage;

class CQvImageTabCtrl : public QTabBar
{
  public:
    explicit CQvImageTabCtrl(QWidget *parent = nullptr);

    // The view's pictures, one per tab in tab order; the list and the images
    // stay the view's.
    void SetImageSet(const std::vector<CQvStateImage *> *images);

    // Every tab this size (the pictures centred in it); unset: each tab its
    // picture's size.
    void SetItemSize(const QSize &size);

    // Draws tab `index` into `rect` (whole: the picture as well as the line).
    void DrawItem(QPainter &painter, int index, bool selected, bool whole, const QRect &rect);

  protected:
    void paintEvent(QPaintEvent *event) override;
    QSize tabSizeHint(int index) const override;

  private:
    const std::vector<CQvStateImage *> *images_ = nullptr;
    QSize itemSize_;
};
