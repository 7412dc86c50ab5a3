// The dialog that paints its own background, border, title strip and close
// box. Colours are COLORREF values (0x00BBGGRR).
#pragma once

#include "port/handles.h"

#include <QBrush>
#include <QDialog>
#include <QPoint>
#include <QString>

#include <cstdint>

enum : uint32_t {
    QVGD_GRADIENT = 0x01,      // gradient background
    QVGD_TITLE = 0x02,         // title strip (22 pixels high, drag area)
    QVGD_CLOSE_BOX = 0x04,     // close box in the title strip
    QVGD_BORDER = 0x08,        // border line
    QVGD_NO_BACKGROUND = 0x10, // background neither erased nor painted
};

class CQvGradationDialog : public QDialog
{
  public:
    static constexpr int kTitleHeight = 22;
    static constexpr int kCloseBoxSize = 22;
    enum class Hit { Client, Caption, CloseBox };

    CQvGradationDialog(uint32_t templateId, QWidget *parent);
    ~CQvGradationDialog() override;

    void SetFrameStyle(uint32_t flags);
    void SetTitle(const QString &text);

    // Where a client point lies: the caption (drag area) only for a dialog
    // that is not a child window.
    Hit HitTest(QPoint client) const;
    // Active window, or a child window that is the topmost child of its parent.
    bool IsDialogActive() const;
    QRect CloseBoxRect() const;
    HWND WindowHandle() const { return m_window; }
    uint32_t TemplateId() const { return m_templateId; }

    uint32_t FrameStyle = 0;
    uint32_t BackColor1 = 0x00CCCCCC;
    uint32_t BackColor2 = 0x00CCCCCC;
    QBrush BackgroundBrush; // made when the dialog initialises
    int32_t GradientHorizontal = 1;
    QString Title;
    HBITMAP TitleBitmap = nullptr;
    int32_t TitleBitmapX = 3;
    int32_t TitleBitmapY = 3;
    uint32_t TitleActiveColor1 = 0x00000000;
    uint32_t TitleActiveColor2 = 0x00D2D2D2;
    uint32_t TitleInactiveColor1 = 0x00969696;
    uint32_t TitleInactiveColor2 = 0x00C8C8C8;
    uint32_t BorderColor = 0x00000000;
    int32_t BorderWidth = 1;
    int32_t ClosePressed = 0;
    int32_t CloseHot = 0;

  protected:
    // Runs once, when the dialog is first shown.
    virtual void OnInitDialog();
    // Messages sent or posted to the dialog's window handle.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void PaintCloseBox(class QPainter &painter) const;
    void SetCloseStates(int32_t pressed, int32_t hot);

    uint32_t m_templateId;
    HWND m_window = nullptr;
    bool m_initialised = false;
    bool m_closeCaptured = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
