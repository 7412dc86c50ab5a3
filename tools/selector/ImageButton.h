// The selector's picture buttons: a face picture in a push-button frame, a
// picture label painted on the parent beside the button, and a highlight
// behind that label while the button has the focus. The check button keeps
// a check state that a press sets and only its owner clears.
//
// Every button carries its text or role as its accessible name, so a panel
// can be read and driven from outside.
#pragma once

#include <QPushButton>
#include <QRect>

#include <cstdint>

class CQvStateImage;
class QPainter;

enum LabelPlace : int32_t {
    kLabelNone = 0,
    kLabelBelow = 1,
    kLabelRight = 2,
    kLabelAbove = 3,
    kLabelLeft = 4
};

// The label's rectangle for a button at `button` (parent coordinates).
QRect LabelRectFor(const QRect &button, int32_t place, int32_t width, int32_t height);

class CQvImageButton : public QPushButton
{
  public:
    explicit CQvImageButton(const QString &accessibleName, QWidget *parent = nullptr);

    // The pictures are the document's; the button only refers to them.
    void SetImages(CQvStateImage *face, int32_t labelPlace, CQvStateImage *label, bool selectorOn,
                   CQvStateImage *selector);
    // Recomputes the label's place from the button's position; run it after
    // moving the button.
    void PlaceLabel();
    // Called by the parent's paint handler after its background.
    void PaintLabel(QPainter &painter, const QRect &update);

    QRect GetLabelRect() const { return labelRect_; }
    bool HasLabel() const { return hasLabel_; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    // The face to draw and whether it is pushed in.
    virtual const QImage *FaceFor(bool &pushed);
    void RefreshLabel();
    void DrawLabel(QPainter &painter);

    CQvStateImage *face_ = nullptr;
    CQvStateImage *label_ = nullptr;
    CQvStateImage *selector_ = nullptr;
    bool hasLabel_ = false;
    int32_t labelPlace_ = kLabelBelow;
    int32_t labelWidth_ = 0;
    int32_t labelHeight_ = 0;
    QRect labelRect_;
    bool selectorOn_ = false;
};

class CQvImageCheckButton : public CQvImageButton
{
  public:
    explicit CQvImageCheckButton(const QString &accessibleName, QWidget *parent = nullptr);

    // 1 when checked, else 0.
    int GetCheck() const { return checked_ ? 1 : 0; }
    // State 1 checks, anything else clears.
    void SetCheck(int state);
    // Repaints the parent under the button and its label.
    void Repaint();

  protected:
    const QImage *FaceFor(bool &pushed) override;

  private:
    bool checked_ = false;
};
