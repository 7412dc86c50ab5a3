// A tab control whose tabs carry the dialog pages shown under them.
#pragma once

#include "CQvCtCtrlBase.h"

#include <QTabBar>

class CQvDialog;

class CQvTabCtrl : public QTabBar, public CQvCtCtrlBase
{
  public:
    explicit CQvTabCtrl(QWidget *parent = nullptr);

    // Adds a tab whose page is `page` (may be null); its index.
    int AddPage(const QString &label, CQvDialog *page);
    CQvDialog *PageOf(int tab) const;

    virtual void OnInputModeChanged(int32_t oldMode, int32_t newMode);
    virtual bool OnKeyNavigate(QKeyEvent *key);
    virtual bool OnKeySelect(QKeyEvent *key);
    void ChangeInputMode(int32_t mode) { QvCtChangeInputMode(*this, mode); }
    // A bound tab control shows the tab whose number is the value.
    void UpdateValue() override;

  protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void WriteValue();
};
