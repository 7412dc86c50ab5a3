// The button family: bitmap-drawn panel buttons and the keyboard-aware
// standard buttons that follow the input mode and the item binding.
#pragma once

#include "CQvCtCtrlBase.h"

#include <QCheckBox>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>

#include <array>

// The part bitmaps of a panel button (AmIfGetCommonBitmapHandle ids 256 to
// 267, the common control manager's): normal, pushed, disabled,
// pushed-and-disabled; each left, middle, right. A button takes them when it
// is made.
enum : uint32_t { QVCT_PANEL_BITMAP_FIRST = 256, QVCT_PANEL_BITMAP_COUNT = 12 };

class CQvPanelButton : public QPushButton
{
  public:
    explicit CQvPanelButton(int32_t textMode, QWidget *parent = nullptr);
    void SetTextAlign(uint32_t style, bool redraw);
    uint32_t TextAlign() const { return m_textAlign; }

    int32_t TextMode;

  protected:
    // Drawn with the pushed set while this holds.
    virtual bool DrawsPushed() const { return isDown(); }
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    uint32_t m_textAlign = 0x300;
    QFont m_font;
    std::array<QImage, QVCT_PANEL_BITMAP_COUNT> m_parts;
};

class CQvPanelCheckBox : public CQvPanelButton
{
  public:
    explicit CQvPanelCheckBox(int32_t textMode, QWidget *parent = nullptr);
    void SetCheck(bool checked);
    int32_t GetCheck() const { return Checked; }

    int32_t Checked = 0;

  protected:
    bool DrawsPushed() const override { return isDown() || Checked == 1; }
};

class CQvTouchButton : public CQvPanelButton, public CQvCtCtrlBase
{
  public:
    explicit CQvTouchButton(int32_t textMode, QWidget *parent = nullptr);
    void UpdateValue() override {}
    void UpdateState() override;
    bool NotifyDisabled() override { return true; }

    int32_t On = 0;

  protected:
    bool DrawsPushed() const override { return isDown() || On == 1; }
};

class CQvButton : public QPushButton, public CQvCtCtrlBase
{
  public:
    explicit CQvButton(QWidget *parent = nullptr);
    virtual bool OnKeyNavigate(QKeyEvent *key);
    void UpdateValue() override;
    void ShowControl(bool show) override;

  protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    int32_t m_spaceHeld = 0;
};

class CQvRadioButton : public QRadioButton, public CQvCtCtrlBase
{
  public:
    explicit CQvRadioButton(int32_t plain, QWidget *parent = nullptr);
    virtual void OnInputModeChanged(int32_t oldMode, int32_t newMode);
    virtual bool OnKeyNavigate(QKeyEvent *key);
    virtual bool OnKeySelect(QKeyEvent *key);
    void UpdateValue() override;
    void ChangeInputMode(int32_t mode) { QvCtChangeInputMode(*this, mode); }

    // The radio buttons of this button's group, in sibling order.
    std::vector<CQvRadioButton *> GroupMembers() const;
    // The control id minus (the highest id in the group minus the count
    // plus 1).
    int32_t PositionInGroup() const;

    int32_t Plain;

  protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    void CheckAlone();
    void OnClicked();
    bool MoveInGroup(int step);
};

class CQvCheckBox : public QCheckBox, public CQvCtCtrlBase
{
  public:
    explicit CQvCheckBox(int32_t plain, QWidget *parent = nullptr);
    void UpdateValue() override;

    int32_t Plain;
    int32_t Inverted = 0;

  protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};
