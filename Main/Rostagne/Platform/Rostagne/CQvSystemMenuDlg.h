// The system menu that unrolls below the short-cut bar's System Menu
// button. Its entries come later; for now it is an empty panel.
#pragma once

#include "CQvChildDialog.h"

class CQvShortCutDlg;

class CQvSystemMenuDlg : public CQvChildDialog
{
  public:
    enum : uint32_t { IDD = 175 };

    CQvSystemMenuDlg(CQvShortCutDlg *bar, QWidget *parent);
    ~CQvSystemMenuDlg() override;

    // Sets the entries' captions, checks and enables (none yet).
    void UpdateEntries();
    int EntryUpdates() const { return m_entryUpdates; }

  private:
    CQvShortCutDlg *m_pShortCutDlg;
    int m_entryUpdates = 0;
};
