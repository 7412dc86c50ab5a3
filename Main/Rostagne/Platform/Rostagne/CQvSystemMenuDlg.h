// The system menu that unrolls below the short-cut bar's System Menu
// button: fourteen large buttons for the platform-wide operations (save,
// open, screen copy, initialise, the logs, the add-on list, panel lock,
// version, minimise, exit). Most run a manager command; their captions,
// checks and enables are read back from the manager on every refresh.
#pragma once

#include "CQvChildDialog.h"

#include <QAbstractButton>
#include <QColor>

#include <cstdint>

class CQvShortCutDlg;

// One owner-drawn entry of the menu: a checked flag and the text colours
// for its enabled and disabled look.
class CQvSystemMenuButton : public QAbstractButton
{
  public:
    explicit CQvSystemMenuButton(QWidget *parent);

    // Stores the flag; repaints (without erase) only when it changed.
    void SetChecked(int32_t checked);
    int32_t Checked() const { return m_bChecked; }
    // Stores both colours and repaints.
    void SetTextColors(QColor enabled, QColor disabled);
    QColor EnabledTextColor() const { return m_crEnabled; }
    QColor DisabledTextColor() const { return m_crDisabled; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    int32_t m_bChecked = 0;
    QColor m_crEnabled{173, 179, 173};
    QColor m_crDisabled{100, 100, 100};
};

class CQvSystemMenuDlg : public CQvChildDialog
{
  public:
    enum : uint32_t {
        IDD = 175,
        IDC_FIRST_ENTRY = 1027,
        IDC_LAST_ENTRY = 1040,
    };
    static constexpr int kEntryCount = 14;
    static constexpr int kEntryWidth = 90;
    static constexpr int kEntryHeight = 45;

    CQvSystemMenuDlg(CQvShortCutDlg *bar, QWidget *parent);
    ~CQvSystemMenuDlg() override;

    // Sets the caption, checked flag and enable state of every entry.
    void UpdateEntries();
    // The command handler of the entries (ids 1027-1040).
    void OnEntry(uint32_t id);

    // The entry of a control id (nullptr outside 1027-1040).
    CQvSystemMenuButton *Entry(uint32_t id) const;
    int EntryUpdates() const { return m_entryUpdates; }

  protected:
    void OnInitDialog() override;
    void OnShowWindow(bool show, LPARAM status) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // The menu lost the activation: the bar closes it.
    void OnDeactivate();
    // The main window (the menu's parent), or nullptr.
    QWidget *MainWindow() const;
    void RepaintOwnedWindows();
    void OnAddOnSelect();

    CQvShortCutDlg *m_pShortCutDlg;
    CQvSystemMenuButton *m_entries[kEntryCount] = {};
    bool m_filtering = false;
    int m_entryUpdates = 0;
};
