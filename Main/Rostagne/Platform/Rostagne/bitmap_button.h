// A push button drawn from pictures: one for the normal state, one while it
// is pressed, one while it has the focus and one while it is disabled. A
// missing picture falls back to the normal one. The main program's picture
// buttons (function strip, short-cut bar) build on it.
#pragma once

#include <QAbstractButton>
#include <QImage>

class BitmapButton : public QAbstractButton
{
  public:
    explicit BitmapButton(QWidget *parent = nullptr);

    // Replaces the pictures; a null image means none.
    void LoadBitmaps(const QImage &normal, const QImage &pressed, const QImage &focus,
                     const QImage &disabled);
    // The picture the button shows in its present state.
    const QImage &CurrentPicture() const;

    const QImage &NormalPicture() const { return m_normal; }
    const QImage &PressedPicture() const { return m_pressed; }
    const QImage &FocusPicture() const { return m_focus; }
    const QImage &DisabledPicture() const { return m_disabled; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

  private:
    QImage m_normal;
    QImage m_pressed;
    QImage m_focus;
    QImage m_disabled;
};
