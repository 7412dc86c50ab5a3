// The test pattern dialog ("Stream" while Frame BERT is on): the addresses,
// Ethernet type, error insertion, frame size and inter-frame gap of the one
// test stream, edited through a stream set of the dialog's own. OK and Apply
// write the stream back into the channel's parameters and send setting
// group 1.
#pragma once

#include "engine/StreamData.h"
#include "ui/GapRange.h"

#include "framework/ui/AppSettingDialog.h"

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace ethernet
{

class TForm_100GMain;

class TForm_TestPattern : public framework::TForm_DialogBase
{
  public:
    // Owned by the Ethernet window; the stream set is built over its
    // channel's frame definition.
    explicit TForm_TestPattern(TForm_100GMain &owner);
    ~TForm_TestPattern() override;

    TStreamData &Data() const { return *FData; }
    TStreamEntry &Entry() const { return *FEntry; }

    void EditEtherTypeClick();
    // Tag 0 the fixed gap, 1 the minimum, 2 the maximum.
    void EditGapSizeClick(TGapInput input);

    QLineEdit *EditMacDaHi() const { return FEditMacDaHi; }
    QLineEdit *EditMacDaLo() const { return FEditMacDaLo; }
    QLineEdit *EditMacSaHi() const { return FEditMacSaHi; }
    QLineEdit *EditMacSaLo() const { return FEditMacSaLo; }
    QLineEdit *EditEtherType() const { return FEditEtherType; }
    framework::ui::TQvPanelButton *BtnErrorType() const { return FBtnErrorType; }
    framework::ui::TQvPanelButton *BtnFrameSizeType() const { return FBtnFrameSizeType; }
    QLineEdit *EditFrameSizeFixed() const { return FEditFrameSizeFixed; }
    QLineEdit *EditFrameSizeMin() const { return FEditFrameSizeMin; }
    QLineEdit *EditFrameSizeMax() const { return FEditFrameSizeMax; }
    framework::ui::TQvPanelButton *BtnGapSizeType() const { return FBtnGapSizeType; }
    framework::ui::TQvPanelButton *BtnGapSizeUnit() const { return FBtnGapSizeUnit; }
    QLineEdit *EditGapSize(TGapInput input) const { return FEditGapSize.at(static_cast<std::size_t>(input)); }
    QLabel *LblGapUnit(TGapInput input) const { return FLblGapUnit.at(static_cast<std::size_t>(input)); }

  protected:
    void InitControls() override;
    bool StoreValues() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void FormCreate();
    // The entry's Ethernet type, gap texts and labels, and which size and gap
    // edits are enabled.
    void ShowEntry();
    // The controls into the entry (EParameterError when an edit does not parse).
    void StoreEntry();
    // A link changed or a pop-up confirmed: store, update, show again.
    void EntryChanged();
    void OnEditKeyDown(QObject *watched);
    void Guarded(const std::function<void()> &action);
    void ShowError(const std::string &text) const;

    std::unique_ptr<TStreamData> FData;
    TStreamEntry *FEntry = nullptr;

    QLineEdit *FEditMacDaHi = nullptr;
    QLineEdit *FEditMacDaLo = nullptr;
    QLineEdit *FEditMacSaHi = nullptr;
    QLineEdit *FEditMacSaLo = nullptr;
    QLineEdit *FEditEtherType = nullptr;
    framework::ui::TQvPanelButton *FBtnErrorType = nullptr;
    framework::ui::TQvPanelButton *FBtnFrameSizeType = nullptr;
    QLineEdit *FEditFrameSizeFixed = nullptr;
    QLineEdit *FEditFrameSizeMin = nullptr;
    QLineEdit *FEditFrameSizeMax = nullptr;
    framework::ui::TQvPanelButton *FBtnGapSizeType = nullptr;
    framework::ui::TQvPanelButton *FBtnGapSizeUnit = nullptr;
    std::array<QLineEdit *, 3> FEditGapSize{};
    std::array<QLabel *, 3> FLblGapUnit{};
};

std::unique_ptr<framework::IFormDialog> TestPatternDialog(TForm_100GMain &owner);

} // namespace ethernet
