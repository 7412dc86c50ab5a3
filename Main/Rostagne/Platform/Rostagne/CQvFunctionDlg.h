// The function strip at the right edge of the main window. For now it holds
// the active channel and counts what the main window asks of it; its
// buttons come later.
#pragma once

#include "QvTypes.h"

#include <QWidget>

class CQvFunctionDlg : public QWidget
{
  public:
    explicit CQvFunctionDlg(QWidget *parent);
    ~CQvFunctionDlg() override;

    // Reads the visible channels and takes the first (else the second) as
    // the active one; then sets the labels.
    void InitChannels();
    void UpdateLabels();
    // Removes its event receiver (none yet).
    void RemoveEventReceiver();

    HQVCHANNEL ActiveChannel() const { return m_hActiveChannel; }
    void SetActiveChannel(HQVCHANNEL channel) { m_hActiveChannel = channel; }
    int LabelUpdates() const { return m_labelUpdates; }

  private:
    HQVCHANNEL m_hActiveChannel = nullptr;
    int m_labelUpdates = 0;
};
