// The buzzer test window "BuzzerTest": in test mode the buzzer reports each
// tone here instead of sounding it; the text shows "On - %d Hz" while a tone
// sounds and "Off" after it. Close hides the window.
#pragma once

#include "CQvBzBuzzerMng.h"
#include "CQvDialog.h"

#include <QLabel>
#include <QPushButton>

class CQvBzBuzzerTestDlg : public CQvDialog
{
  public:
    static constexpr uint32_t kTemplateId = 4029;
    static constexpr int kTextId = 4143;

    CQvBzBuzzerTestDlg();

    // Message 1124: on not 0 a tone of `frequency` Hz starts, 0 it ends.
    void OnToneMessage(WPARAM on, LPARAM frequency);

    QLabel *Text() const { return m_text; }
    QPushButton *CloseButton() const { return m_close; }

  protected:
    void OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void reject() override { hide(); }

  private:
    QLabel *m_text;
    QPushButton *m_close;
};
