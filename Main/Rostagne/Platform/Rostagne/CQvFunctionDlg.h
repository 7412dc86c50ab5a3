// The function strip: the 108-pixel column at the right edge of the main
// window. Under "Top Menu" it shows one picture button per channel of the
// first unit (the first channel of each slot), six or seven a page, with
// "More" paging through them; on the first page the seventh button stands
// for the add-on channel (the first channel of the second unit's first
// slot). A button brings its channel into the panes and makes it the
// active channel, which the panes read.
#pragma once

#include "CQvChildDialog.h"
#include "QvTypes.h"
#include "bitmap_button.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <utility>

struct QVMODULESTATE;

enum : UINT {
    WM_FUNCTIONDLG_REFRESH = 2048, // wParam 1: reload the channels, 0: refresh the states
};

enum : uint32_t {
    IDC_FUNCTION_CHANNEL_FIRST = 1048, // the seven channel buttons, 1048 to 1054
    IDC_FUNCTION_CHANNEL_LAST = 1054,
    IDC_FUNCTION_MORE = 1055,
};

// Bits of a channel button's state word.
enum : uint32_t {
    QVFN_STATE_CHANNEL = 0x01,
    QVFN_STATE_LINK = 0x02,
    QVFN_STATE_ERROR = 0x04,
    QVFN_STATE_LOOPBACK = 0x10,
    QVFN_STATE_THROUGH = 0x20,
    QVFN_STATE_TRANSMIT = 0x40,
    QVFN_STATE_RECEIVE = 0x80,
    // The add-on button's words.
    QVFN_ADDON_RUNNING = 0x100,
    QVFN_ADDON_STOPPED = 0x200,
    QVFN_ADDON_ERROR = 0x300,
};

// The state word of a channel button with a channel (record null: no state).
uint32_t QvFunctionChannelState(const QVMODULESTATE *state);
// The state word of the add-on button (record null: 0).
uint32_t QvFunctionAddOnState(const QVMODULESTATE *state);
// {normal, shown} picture ids of a state word (bit 0x01 ignored); {0, 0}
// for a word outside the table.
std::pair<uint32_t, uint32_t> QvFunctionPictures(uint32_t stateWord);
// {normal, shown} picture ids of an add-on state word.
std::pair<uint32_t, uint32_t> QvFunctionAddOnPictures(uint32_t stateWord);
// The pair of visible channels after a press on channel: fullWidth when the
// channel's window takes the whole frame.
std::pair<HQVCHANNEL, HQVCHANNEL> QvFunctionChoosePair(HQVCHANNEL channel, bool fullWidth, HQVCHANNEL left,
                                                       HQVCHANNEL right, HQVCHANNEL active);

// A channel button: the picture, with the caption drawn over it.
class CQvFunctionButton : public BitmapButton
{
  public:
    explicit CQvFunctionButton(QWidget *parent = nullptr);

  protected:
    void paintEvent(QPaintEvent *event) override;
};

class CQvFunctionDlg : public CQvChildDialog
{
  public:
    static constexpr int kChannelTableSize = 21;
    static constexpr int kButtonCount = 7;

    explicit CQvFunctionDlg(QWidget *parent);
    ~CQvFunctionDlg() override;
    CQvFunctionDlg(const CQvFunctionDlg &) = delete;
    CQvFunctionDlg &operator=(const CQvFunctionDlg &) = delete;

    // Runs the dialog's initialisation now (buttons placed, receiver
    // registered), as creating the window does; later calls do nothing.
    void Create();

    void ReadChannels();
    void ReadStates();
    void UpdateLabels();
    void UpdateImages(bool force);
    void OnChannelButton(uint32_t id);
    void OnNextPage();

    // The strip's event receiver (user value: the strip).
    static int OnManagerEvent(void *userValue, DWORD eventId, void *parameter);
    void RemoveEventReceiver();

    HQVCHANNEL ActiveChannel() const { return m_hActiveChannel; }
    void SetActiveChannel(HQVCHANNEL channel) { m_hActiveChannel = channel; }

    // What the main window and the tests look at.
    int Page() const { return m_nPage; }
    int ChannelCount() const { return m_nChannelCount; }
    HQVCHANNEL Channel(int index) const;
    HQVCHANNEL AddOnChannel() const { return m_hAddOnChannel; }
    uint32_t StateWord(int button) const;
    CQvFunctionButton *ChannelButton(int button) const;
    BitmapButton *MoreButton() const { return m_pMoreButton; }
    // The picture ids last loaded into a button: {normal, pressed}.
    std::pair<uint32_t, uint32_t> ButtonPictures(int button) const;
    int LabelUpdates() const { return m_labelUpdates; }

  protected:
    void OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnShowWindow(bool show, LPARAM status) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    // The channel shown by a button of the current page (0 when none).
    HQVCHANNEL ButtonChannel(int button) const;
    int ButtonsOnPage() const;
    void LoadPictures(int button, uint32_t normal, uint32_t shown, bool isShown);

    std::array<CQvFunctionButton *, kButtonCount> m_pButtons{};
    BitmapButton *m_pMoreButton = nullptr;
    std::array<HQVCHANNEL, kChannelTableSize> m_aChannels{};
    HQVCHANNEL m_hAddOnChannel = nullptr;
    int m_nChannelCount = 0;
    int m_nPage = 0;
    std::array<uint32_t, kButtonCount> m_aStates{};
    std::array<uint32_t, kButtonCount> m_aPrevStates{};
    std::array<std::pair<uint32_t, uint32_t>, kButtonCount> m_aLoaded{};
    std::map<uint8_t, std::pair<uint32_t, uint32_t>> m_pictureTable;
    HQVCHANNEL m_hActiveChannel = nullptr;
    bool m_created = false;
    bool m_receiverAdded = false;
    int m_labelUpdates = 0;
};
