// The base of every manager dialog: its own focus order for the Tab key,
// registration as the running modal dialog, and the messages that its
// controls send it.
#pragma once

#include "CQvGradationDialog.h"

#include <vector>

class CQvDialog : public CQvGradationDialog
{
  public:
    CQvDialog(uint32_t templateId, QWidget *parent);
    ~CQvDialog() override;

    // Moves the focus one step in the focus order (backwards with Shift);
    // returns 1.
    virtual int32_t MoveFocus(bool backwards);
    virtual int32_t Hook2(intptr_t, intptr_t) { return 0; }
    virtual int32_t QueryHook(intptr_t) { return 0; }
    virtual void OnInputModeNotify(int32_t oldMode, int32_t newMode);
    virtual int32_t Hook5() { return 0; }
    virtual int32_t Hook6() { return 0; }
    virtual int32_t Hook7(intptr_t) { return 0; }

    // Runs the dialog modally, registered with the manager while it runs.
    int DoModal();
    bool IsModalRunning() const { return m_modal; }
    HWND RegisteredModalWindow() const { return m_registeredModal; }

    // The controls the Tab key walks, in this order, when eligible.
    std::vector<QWidget *> CollectFocusOrder() const;

    int32_t UseFocusList = 0;
    std::vector<QWidget *> FocusList;

  protected:
    void OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    const CQvDialog *FocusContainer() const;

    bool m_modal = false;
    HWND m_registeredModal = nullptr;
};
