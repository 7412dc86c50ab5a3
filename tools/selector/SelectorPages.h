// The four pages under the view's tabs. Each paints its background picture
// and the labels of its picture buttons, and offers the refresh and enabling
// calls the view makes after a unit-list update. The utility page runs the
// chassis's two service programs; the Ethernet page switches the own unit
// to one of its Ethernet applications. The OTN and multi-unit pages hold
// their buttons and the unit grid; what their buttons do comes with them.
#pragma once

#include "ImageButton.h"

#include <QRect>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

class CQvSelectorDoc;
class CQvSelectorView;
class CQvStateImage;
class QTableWidget;

inline constexpr int kPageWidth = 714;
inline constexpr int kPageHeight = 393;

class CQvSelectorPage : public QWidget
{
  public:
    CQvSelectorPage(CQvSelectorDoc &doc, CQvSelectorView &view, const char *name, const char *background,
                    QWidget *parent);

    CQvImageButton *Button(int id) const;

  protected:
    CQvImageButton *AddButton(int id, const QString &name, const QRect &place, const char *face,
                              int32_t labelPlace = kLabelNone, const char *label = nullptr,
                              bool selector = false);
    void paintEvent(QPaintEvent *event) override;

    CQvSelectorDoc &doc_;
    CQvSelectorView &view_;
    std::string background_;
    std::vector<std::pair<int, CQvImageButton *>> buttons_; // in id order of creation
};

// The Ethernet tab: the four Ethernet applications the own unit's module
// offers, packed into the first places.
class CQvEthernetPage : public CQvSelectorPage
{
  public:
    static constexpr int kFirstButton = 1030;
    CQvEthernetPage(CQvSelectorDoc &doc, CQvSelectorView &view, QWidget *parent);
    void RefreshButtons();
    void OnApplicationButton(int id);
    // The application list that button `id` switches to.
    std::string ApplicationList(int id) const;

  private:
    std::array<QRect, 4> places_;
};

// The OTN tab: OTU3, OTU3 No Frame, OTU4 and OTU4 No Frame as the own unit
// offers them, packed into the first places, and the previous-setting box
// under the OTU4 button. OTU4 asks for the mapping (the mapping dialog) or,
// with the box on, takes the unit's saved one.
class CQvOtnPage : public CQvSelectorPage
{
  public:
    static constexpr int kFirstButton = 1040;
    static constexpr int kOtu4 = 1042;
    static constexpr int kPreviousSetting = 1044;
    CQvOtnPage(CQvSelectorDoc &doc, CQvSelectorView &view, QWidget *parent);
    void RefreshButtons();
    // The AppIds row of the own unit's saved mapping (6 for none or an
    // unknown one); -1 without a module record for the own unit.
    int GetSavedMappingIndex() const;
    void UpdateOtu4Label();
    void OnPreviousSetting();
    void UpdatePreviousSettingBox();
    void OnApplicationButton(int id);
    // The application list button `id` switches to; empty when nothing is
    // to be switched (the mapping dialog cancelled or left without a client).
    std::string ChooseApplicationList(int id);
    // A release on a label clicks its button (enabled and visible only).
    bool HandleTouch(QEvent *event);
    bool PreviousSetting = false;
    const std::array<QRect, 5> &ButtonPlaces() const { return places_; }

  protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    std::array<QRect, 5> places_;
};

// The multi-unit tab: the unit grid (one row per unit) and its buttons: an
// application per unit (Select), all units switched at once (Start), the
// list refreshed (Update), the current row moved (Up, Down), slave mode and
// the chassis's unit id.
class CQvMultiUnitPage : public CQvSelectorPage
{
  public:
    enum : int {
        kStart = 1050,
        kUpdate = 1051,
        kUp = 1052,
        kDown = 1053,
        kSelect = 1054,
        kGrid = 1055,
        kGoSlave = 1006,
        kUnitId = 1008
    };
    CQvMultiUnitPage(CQvSelectorDoc &doc, CQvSelectorView &view, QWidget *parent);
    void InitGrid();
    void FillGrid();
    // The application list of all units: per unit id the short id of the
    // application its row shows, "NONE" for none.
    std::string StartList() const;
    void OnStart();
    void OnSelect();
    void OnUp();
    void OnDown();
    // Gives this chassis another unit id: the PC's address, the unit's
    // setup data and the settings follow it.
    void OnUnitId();
    // The grid's current row, 1 to 16 (0 for none).
    int CurrentRow() const;
    void UpdateStartButton();
    void UpdateSelectButton();
    void UpdateGoSlaveButton();
    void UpdateUnitIdButton();
    QTableWidget *Grid() const { return grid_; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void SelectGridRow(int row);
    QTableWidget *grid_ = nullptr;
};

// The utility tab: the self-test program (1070) and the setup utility (1071).
class CQvUtilityPage : public CQvSelectorPage
{
  public:
    static constexpr int kSelfTest = 1070;
    static constexpr int kSetup = 1071;
    CQvUtilityPage(CQvSelectorDoc &doc, CQvSelectorView &view, QWidget *parent);
    void OnProgramButton(int id);

    // Set once the setup utility has run; the view reads and clears it.
    bool SetupRun = false;
};
