// The disabling overlay laid over the main window's client area while the
// front panel is locked or the tester is under remote control: a sparse
// pattern of grey dots on a fully transparent ground that lets every click
// through to the windows below, and two areas without dots over the left and
// the right part of the short-cut bar.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>

class CQvDisableDlg : public QDialog
{
  public:
    // The 8 x 8 pattern, one byte a row from the top, most significant bit
    // the leftmost pixel.
    static constexpr std::array<uint8_t, 8> kPattern = {0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00, 0x88};
    // The areas kept clear (overlay coordinates).
    static constexpr QRect kClearLeft = QRect(QPoint(0, 0), QPoint(213, 71));
    static constexpr QRect kClearRight = QRect(QPoint(920, 0), QPoint(1171, 71));

    explicit CQvDisableDlg(QWidget *owner = nullptr);
    ~CQvDisableDlg() override;

    // The pattern as an image: its set pixels in `dot`, the others
    // transparent.
    static QImage PatternImage(QColor dot);
    // The grey of the dots: the colour of disabled text.
    static QColor DotColor();

    void setVisible(bool visible) override;
    void accept() override {}
    void reject() override {}

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void EnsureOverlayFlags();
};
