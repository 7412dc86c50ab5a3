// The short-cut bar across the top of the main window: the System Menu
// button, the Sync switch, a stop/start pair with a lamp for each of
// Stream, Error/Alarm insertion, Counter and Capture, the status lamps
// and the clock. It keeps no measurement state: every button runs a
// manager command, and enables and lamps are read back from the manager's
// command states and LEDs when its events report a change. Sync is LED 14.
#pragma once

#include "CQvChildDialog.h"
#include "CQvSystemMenuDlg.h"
#include "bitmap_button.h"

#include <cstdint>

class QLabel;

// A picture button of the bar: one image when up, another while pressed,
// both named by bitmap id.
class CQvBitmapButton : public BitmapButton
{
  public:
    explicit CQvBitmapButton(QWidget *parent) : BitmapButton(parent) {}
    void LoadBitmaps(uint32_t upId, uint32_t downId);
    uint32_t UpBitmap() const { return m_upId; }
    uint32_t DownBitmap() const { return m_downId; }

  private:
    uint32_t m_upId = 0;
    uint32_t m_downId = 0;
};

class CQvShortCutDlg : public CQvChildDialog
{
  public:
    enum : uint32_t {
        IDD = 172,
        IDC_SYSTEM_MENU = 1040,
        IDC_SYNC = 1066,
        IDC_STREAM_STOP = 1045,
        IDC_STREAM_START = 1044,
        IDC_ERALINS_STOP = 1047,
        IDC_ERALINS_START = 1046,
        IDC_COUNTER_STOP = 1058,
        IDC_COUNTER_START = 1059,
        IDC_CAPTURE_STOP = 1060,
        IDC_CAPTURE_START = 1061,
        IDC_LAMP_STREAM = 1062,
        IDC_LAMP_ERALINS = 1063,
        IDC_LAMP_COUNTER = 1064,
        IDC_LAMP_CAPTURE = 1065,
        IDC_LAMP_LINK = 1049,
        IDC_LAMP_LOOPBACK = 1048,
        IDC_LAMP_ERRALM = 1057,
        IDC_LAMP_LOG = 1067,
    };
    // Private messages the bar posts to itself.
    static constexpr UINT WM_UPDATE_BUTTONS = 0x801;  // UpdateButtonStates
    static constexpr UINT WM_UPDATE_LAMP = 0x802;     // UpdateLamp(wParam)
    static constexpr UINT WM_UPDATE_COMMANDS = 0x803; // buttons, then the menu's entries
    static constexpr UINT_PTR kClockTimer = 24;
    static constexpr UINT_PTR kMenuTimer = 555;
    static constexpr int kMenuHeight = 375;
    static constexpr int kMenuOpenMs = 150;

    explicit CQvShortCutDlg(QWidget *parent);
    ~CQvShortCutDlg() override;

    // Re-reads every command state and repaints the bar.
    void UpdateButtonStates();
    void UpdateLamp(uint32_t ledId);
    void UpdateAllLamps();
    void ShowSystemMenu(BOOL show);
    int32_t IsSystemMenuVisible() const;
    void RemoveEventReceiver();
    // Runs a manager command by id when the manager knows it and its state
    // is enabled (the bar's and the system menu's buttons).
    static void RunEnabledCommand(uint32_t commandId);

    static int OnManagerEvent(void *userValue, DWORD eventId, void *parameter);

    // For tests and the main window.
    CQvBitmapButton *Button(uint32_t id) const;
    // The image id a lamp shows (0 for an unknown lamp).
    uint32_t LampImage(uint32_t id) const;
    QLabel *Lamp(uint32_t id) const;
    CQvSystemMenuDlg &SystemMenu() { return m_SystemMenu; }
    int ScrollOffset() const { return m_nScrollOffset; }
    // The thread on which the buttons were last updated.
    DWORD LastUpdateThread() const { return m_lastUpdateThread; }
    int ButtonUpdates() const { return m_buttonUpdates; }

  protected:
    void OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnShowWindow(bool show, LPARAM status) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    struct ButtonEntry;
    struct LampEntry;

    void OnStartStopButton(int index);
    void OnSyncButton();
    void OnMenuTimer();
    // Buttons, then the menu's entries when the menu is open.
    void UpdateCommands();
    // The System Menu button in the menu's parent's coordinates.
    QRect MenuButtonRect() const;
    void SetLampImage(uint32_t lampId, uint32_t imageId);
    static uint32_t CommandOf(int index, bool sync);
    static int32_t Led(uint32_t id);

    CQvBitmapButton *m_buttons[10] = {};
    QLabel *m_lamps[8] = {};
    uint32_t m_lampImages[8] = {};
    QLabel *m_separators[7] = {};
    CQvSystemMenuDlg m_SystemMenu;
    uint32_t m_dwMenuStartTick = 0;
    int m_nScrollOffset = 0;
    bool m_receiverAdded = false;
    DWORD m_lastUpdateThread = 0;
    int m_buttonUpdates = 0;
};
