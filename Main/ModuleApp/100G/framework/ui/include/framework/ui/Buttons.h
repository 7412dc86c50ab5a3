#pragma once
// The owner-drawn buttons of the module applications' windows, in the look
// of the tester's touch panel:
// - TQvPanelButton: the ordinary push, select or toggle button, drawn from
//   three bitmap pieces (ButtonImages.h) with an optional image and a green
//   dotted focus frame;
// - TQvColorButton: a flat-coloured button with a two-line bevel and a
//   keyboard shortcut (the keys of the numeric keypad);
// - TQvFlatButton: a bitmap button with light text, used over result grids.
//
// Dialog keys: a key press that no control of the window took reaches every
// button of the window in turn (TQvButtonBase::DialogKey) until one handles
// it: the caption's accelerator, Esc for a Cancel button, Enter for the
// focused panel button, a colour button's Shortcut. A button takes a dialog
// key only while it can take the focus (visible and enabled).

#include <QAbstractButton>
#include <QColor>
#include <QKeyCombination>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <vector>

namespace framework::ui
{

// The system colours the buttons use by default.
namespace SysColor
{
inline const QColor BtnFace{0xF0, 0xF0, 0xF0};
inline const QColor BtnHighlight{0xFF, 0xFF, 0xFF};
inline const QColor BtnShadow{0xA0, 0xA0, 0xA0};
inline const QColor BtnText{0x00, 0x00, 0x00};
inline const QColor GrayText{0x6D, 0x6D, 0x6D};
inline const QColor WindowFrame{0x64, 0x64, 0x64};
inline const QColor Silver{0xC0, 0xC0, 0xC0};
inline const QColor White{0xFF, 0xFF, 0xFF};
} // namespace SysColor

// The green of a panel button's dotted focus frame.
inline const QColor PanelFocusColor{0x00, 0xC0, 0x00};

// A list of same-sized images a panel button shows beside its caption.
class QvImageList : public QObject
{
    Q_OBJECT
  public:
    explicit QvImageList(QObject *owner = nullptr) : QObject(owner) {}
    int Add(const QPixmap &image);
    int Count() const { return static_cast<int>(images_.size()); }
    QPixmap Image(int index) const;
    // Width and height of the first image (0 when empty).
    QSize ImageSize() const;

  private:
    std::vector<QPixmap> images_;
};

// What the three buttons share: the click, the caption's accelerator and the
// dialog-key dispatch of their window.
class TQvButtonBase : public QAbstractButton
{
    Q_OBJECT
  public:
    explicit TQvButtonBase(QWidget *owner = nullptr);
    ~TQvButtonBase() override;

    // Clicks the button: what a mouse click, the accelerator or a dialog key
    // does. Emits OnClick.
    virtual void Click();
    // The button is shown (with all its parents) and enabled.
    bool CanFocus() const;
    // A key no control of the window took; true when the button handled it.
    virtual bool DialogKey(int key, Qt::KeyboardModifiers modifiers);

    // Offers a key press to the buttons of window, in child order, until one
    // handles it. True when one did.
    static bool DispatchDialogKey(QWidget *window, int key, Qt::KeyboardModifiers modifiers);

  signals:
    void OnClick();

  protected:
    bool event(QEvent *e) override;
    // The caption's accelerator character (after a single '&'), or 0.
    QChar Accelerator() const;

  private:
    void WatchWindow();
    // The dialog-key filter of the window, which this button keeps alive.
    QPointer<QObject> keyFilter_;
};

enum TQvPanelButtonStyle { btNormal, btSelect, btToggle };

class TQvPanelButton : public TQvButtonBase
{
    Q_OBJECT
  public:
    explicit TQvPanelButton(QWidget *owner = nullptr);

    TQvPanelButtonStyle Style() const { return style_; }
    void SetStyle(TQvPanelButtonStyle style);
    QvImageList *ImageList() const { return imageList_; }
    // Setting none resets ImageIndex to -1; a destroyed list is set to none.
    void SetImageList(QvImageList *list);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool cancel) { cancel_ = cancel; }
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

    // A toggle button flips Checked before the click event.
    void Click() override;
    // Esc when Cancel, or Enter while focused, with no shift key held.
    bool DialogKey(int key, Qt::KeyboardModifiers modifiers) override;

    // The resource names of the three pieces for a state, left to right.
    static std::vector<QString> PieceNames(TQvPanelButtonStyle style, bool enabled, bool down);

    QSize sizeHint() const override { return {92, 35}; }

  protected:
    void paintEvent(QPaintEvent *e) override;

  private:
    bool ImageShown() const;

    TQvPanelButtonStyle style_ = btNormal;
    QPointer<QvImageList> imageList_;
    QMetaObject::Connection listGone_;
    int imageIndex_ = -1;
    bool cancel_ = false;
    bool checked_ = false;
};

class TQvColorButton : public TQvButtonBase
{
    Q_OBJECT
  public:
    // The indexes of the seven colours.
    enum ColorIndex {
        ciColor,
        ciHighlightOuter,
        ciHighlightInner,
        ciShadowOuter,
        ciShadowInner,
        ciTextEnabled,
        ciTextDisabled,
        ColorCount
    };

    explicit TQvColorButton(QWidget *owner = nullptr);

    QColor Colors(int index) const;
    // Repaints only when the colour changes; an index outside 0..6 is ignored.
    void SetColors(int index, const QColor &color);
    QColor Color() const { return Colors(ciColor); }
    void SetColor(const QColor &c) { SetColors(ciColor, c); }
    QColor ColorHighlightOuter() const { return Colors(ciHighlightOuter); }
    void SetColorHighlightOuter(const QColor &c) { SetColors(ciHighlightOuter, c); }
    QColor ColorHighlightInner() const { return Colors(ciHighlightInner); }
    void SetColorHighlightInner(const QColor &c) { SetColors(ciHighlightInner, c); }
    QColor ColorShadowOuter() const { return Colors(ciShadowOuter); }
    void SetColorShadowOuter(const QColor &c) { SetColors(ciShadowOuter, c); }
    QColor ColorShadowInner() const { return Colors(ciShadowInner); }
    void SetColorShadowInner(const QColor &c) { SetColors(ciShadowInner, c); }
    QColor ColorTextEnabled() const { return Colors(ciTextEnabled); }
    void SetColorTextEnabled(const QColor &c) { SetColors(ciTextEnabled, c); }
    QColor ColorTextDisabled() const { return Colors(ciTextDisabled); }
    void SetColorTextDisabled(const QColor &c) { SetColors(ciTextDisabled, c); }

    bool DrawFocus() const { return drawFocus_; }
    void SetDrawFocus(bool draw);
    // Key plus shift state; the default (no key) matches nothing.
    QKeyCombination Shortcut() const { return shortcut_; }
    void SetShortcut(QKeyCombination shortcut) { shortcut_ = shortcut; }

    // The key and exactly the shift state of Shortcut.
    bool DialogKey(int key, Qt::KeyboardModifiers modifiers) override;

    QSize sizeHint() const override { return {64, 25}; }

  protected:
    void paintEvent(QPaintEvent *e) override;

  private:
    QColor colors_[ColorCount];
    bool drawFocus_ = true;
    QKeyCombination shortcut_{};
};

class TQvFlatButton : public TQvButtonBase
{
    Q_OBJECT
  public:
    explicit TQvFlatButton(QWidget *owner = nullptr);

    // Kept for the forms that store it; it changes nothing in the drawing.
    bool DrawFocus() const { return drawFocus_; }
    void SetDrawFocus(bool draw) { drawFocus_ = draw; }
    QColor TextColor() const { return textColor_; }
    void SetTextColor(const QColor &c);
    QColor TextColorDown() const { return textColorDown_; }
    void SetTextColorDown(const QColor &c);

    QSize sizeHint() const override { return {92, 35}; }

  protected:
    void paintEvent(QPaintEvent *e) override;

  private:
    bool drawFocus_ = false;
    QColor textColor_ = SysColor::White;
    QColor textColorDown_ = SysColor::Silver;
};

// The shift keys a dialog key compares: Shift, Ctrl, Alt (the keypad flag
// of a key is not a shift state).
Qt::KeyboardModifiers ShiftState(Qt::KeyboardModifiers modifiers);

} // namespace framework::ui
