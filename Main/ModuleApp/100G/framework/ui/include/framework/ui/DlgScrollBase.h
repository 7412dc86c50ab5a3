// A setting dialog whose content scrolls vertically inside it: the content
// goes on PaneInner, and the bar at the right appears only when it is
// taller than the visible part.
#pragma once

#include "framework/ui/AppSettingDialog.h"

class QScrollBar;

namespace framework
{

class TForm_ScrollBase : public TForm_DialogBase
{
  public:
    explicit TForm_ScrollBase(TForm_App &owner);
    explicit TForm_ScrollBase(QWidget *owner);

    QWidget *PaneClient() const { return FPaneClient; }
    QWidget *PaneScroll() const { return FPaneScroll; }
    QWidget *PaneInner() const { return FPaneInner; }
    QScrollBar *SbVert() const { return FSbVert; }
    static constexpr int kInnerBorder = 8;
    static constexpr int kSmallChange = 40;

    // Range and visibility of the bar for the content's height.
    void UpdateScrollRange();
    void ScrollTo(int pos);
    // Scrolls so that the control (inside PaneInner) is wholly visible.
    void EnsureVisible(QWidget *ctrl);
    // The focus entering a control of the content.
    void ControlEntered(QWidget *sender) { EnsureVisible(sender); }

  protected:
    // A descendant's own layout: the width of PaneClient and the height of
    // a band at its top that PaneScroll leaves free (0: none).
    void SetPaneLayout(int paneClientWidth, int topBand);

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Build();
    void PlacePanes();

    QWidget *FPaneClient = nullptr;
    QWidget *FPaneScroll = nullptr;
    QWidget *FPaneInner = nullptr;
    QScrollBar *FSbVert = nullptr;
    int FPaneClientWidth;
    int FTopBand = 0;
};

} // namespace framework
