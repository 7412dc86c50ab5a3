// The splash window shown while the main window starts: a borderless
// 1280 x 800 picture centred on its parent, hidden by a click or a key.
#pragma once

#include <QImage>
#include <QWidget>

class CQvSplashDlg : public QWidget
{
  public:
    static constexpr int kPictureWidth = 1280;
    static constexpr int kPictureHeight = 800;

    explicit CQvSplashDlg(QWidget *parent);
    ~CQvSplashDlg() override;

    // The picture (bitmap 149), drawn by the program itself.
    static QImage Picture();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    QImage m_picture;
};
