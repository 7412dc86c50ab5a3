// The overhead preset dialog ("OH Preset"): the 4 x 16 overhead map of the
// high-order and (in the mapping builds) low-order layer with every
// presettable byte in hexadecimal and the structured editors of the trail
// traces, the fault message, the payload structure identifier and the
// third bytes. Apply sends setting group 33 (high order) and 34 (low order).
#pragma once

#include "otn/engine/CalcOTN.h"
#include "otn/ui/OhWidgets.h"

#include "framework/ui/AppSettingDialog.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>

class QLabel;
class QStackedWidget;

namespace otn
{

class TForm_OhSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_OhSetting(framework::TForm_App &owner);

    static constexpr int kPageCount = 2;
    // The layer of a page: 0 high order, 1 low order.
    static TMappingLayer PageLayer(int page) { return page == 0 ? mlOtuH : mlOduL; }
    // The parameter base of a page.
    static std::uint16_t PageBase(int page) { return static_cast<std::uint16_t>(144 * page); }

    void BtnLayerClick(int tag);
    void CmdDefaultClick();
    // The cell actions.
    void EditorClick(TOhEditor &editor);
    void EditButtonClick(TOhEditButton &button);

    const std::set<int> &ValidLayers() const { return FValidLayers; }
    int ShownPage() const;
    // The control of a cell (row, column 1-based) of a page: a TOhEditButton,
    // a TOhEditor or the "--" text; null for a page not shown.
    QWidget *Cell(int page, int row, int col) const;
    QWidget *PaneControl() const { return FPaneControl; }
    framework::ui::TQvPanelButton *LayerButton(int page) const
    {
        return FLayerButtons[static_cast<std::size_t>(page)];
    }
    framework::ui::TQvPanelButton *CmdDefault() const { return FCmdDefault; }

    // The byte images.
    std::uint8_t OhByte(int page, int row, int col) const
    {
        return FOhData[static_cast<std::size_t>(page)][static_cast<std::size_t>((row - 1) * 16 + col - 1)];
    }
    const std::array<std::uint8_t, 256> &PsiData(int page) const
    {
        return FPsiData[static_cast<std::size_t>(page)];
    }

  protected:
    void InitControls() override;
    bool StoreValues() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void ShowSettings();
    void BuildPage(int page, QWidget &parent);
    // From the current (or default) values of the parameters.
    void LoadData(int page, bool defaults);
    void ShowBytes();
    std::uint8_t &CellByte(int page, int row, int col)
    {
        return FOhData[static_cast<std::size_t>(page)][static_cast<std::size_t>((row - 1) * 16 + col - 1)];
    }

    std::array<framework::ui::TQvPanelButton *, kPageCount> FLayerButtons{};
    std::set<int> FValidLayers;
    std::array<std::array<QWidget *, 64>, kPageCount> FEditors{};
    std::array<std::array<std::uint8_t, 64>, kPageCount> FOhData{};
    std::array<std::array<TOhTTI, kOhTtiTypeCount>, kPageCount> FTtiData{};
    std::array<TohFTFL, kPageCount> FFtflData{};
    std::array<std::array<std::uint8_t, 256>, kPageCount> FPsiData{};

    QWidget *FPaneControl = nullptr;
    QStackedWidget *FOhPages = nullptr;
    std::array<QWidget *, kPageCount> FPages{};
    framework::ui::TQvPanelButton *FCmdDefault = nullptr;
    // The layout's geometry, taken from the placeholders.
    QPoint FOrigin;
    QSize FCell;
    QSize FLabel;
    QPoint FEditorOrigin;
    QSize FEditor;
};

} // namespace otn
