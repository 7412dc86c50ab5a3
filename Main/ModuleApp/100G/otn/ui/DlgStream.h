// The "Stream" dialog of the builds with an Ethernet client (group 32): one
// test stream's addresses, EtherType, test pattern, FCS error insertion,
// fixed or random frame size, fixed or random gap given in bytes or as a
// rate, and its duration. The gaps are held in bytes while the operator
// sees and types them in the unit chosen.
#pragma once

#include "otn/engine/CalcOTN.h"

#include "framework/ui/AppSettingDialog.h"

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;

namespace otn
{

// A gap `x` in `unit` as stream gap bytes for frames of `mean_size`: clamped
// to [min_gap, max_gap] and rounded to 20 significant bits, keeping a binary
// fraction when `fractional`. A rate of 0 or less (the largest gap's rate
// may show as 0) is the largest gap.
long double StreamGapBytes(int mean_size, long double min_gap, long double max_gap, TGapUnit unit,
                           bool fractional, long double x);

class TForm_Stream : public framework::TForm_DialogBase
{
  public:
    explicit TForm_Stream(framework::TForm_App &owner);

    // Tag 0 the fixed gap, 1 the minimum, 2 the maximum.
    QLineEdit *EditGapSize(int tag) const { return FEditGap[static_cast<std::size_t>(tag)]; }
    QLabel *LblGapUnit(int tag) const { return FLblGapUnit[static_cast<std::size_t>(tag)]; }
    long double GapFixed() const { return FGapFixed; }
    std::int64_t GapMin() const { return FGapMin; }
    std::int64_t GapMax() const { return FGapMax; }
    TGapUnit GapUnit() const { return FGapUnit; }
    // The controls by their form names (EditWord16, EditFrameSizeMin, ...).
    template <class W = QWidget> W *Control(const char *name) const
    {
        return findChild<W *>(QString::fromLatin1(name));
    }

    void EditGapSizeClick(int tag);

  protected:
    void InitControls() override;
    bool StoreValues() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void FormCreate();
    void ParamChange(framework::ui::TParamLink &link);
    std::int64_t Edited(std::uint16_t id) const;
    int MeanSize() const;
    long double MinGap() const;
    long double ToBytes(TGapUnit unit, bool fractional, long double x) const;
    long double Shown(long double bytes) const;
    // The unit's decimals; none for the minimum and maximum keypads in bytes.
    int KeypadDecimals(int tag) const;
    long double EditValue(int tag) const;
    // The edits read back in the unit shown so far.
    void ReadGaps();
    void ShowGaps();
    void GapRefresh();
    void PatternRefresh();
    void FrameSizeTypeRefresh();
    void GapTypeRefresh();
    void DurationRefresh();

    long double FGapFixed = 12;
    std::int64_t FGapMin = 12;
    std::int64_t FGapMax = 12;
    TGapUnit FGapUnit = gtByte;
    int FChanging = 0;
    std::array<QLineEdit *, 3> FEditGap{};
    std::array<QLabel *, 3> FLblGapUnit{};
};

} // namespace otn
