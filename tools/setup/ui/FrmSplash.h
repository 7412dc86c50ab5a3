// The splash the utility starts with: the screen's top left 1280 x 768
// pixels, its picture drawn here.
#pragma once

#include <QWidget>

namespace delvoran
{

class FrmSplash : public QWidget
{
    Q_OBJECT
  public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 768;
    explicit FrmSplash(QWidget *parent = nullptr);

  protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace delvoran
