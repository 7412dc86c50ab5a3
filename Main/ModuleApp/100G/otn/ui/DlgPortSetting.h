// The "Port/Clock" setting dialog (group 5 with 6, 41 and, after a new
// clock source, every group): the port mode with the OTU-through type and
// overwrite choice, the GFEC encoder and decoder, the GbE auto-negotiation,
// the transmit clock and the payload frequency offsets from which the GMP
// Cm(t) values are computed.
#pragma once

#include "otn/engine/CalcOTN.h"

#include "framework/ui/AppSettingDialog.h"

#include <QPixmap>
#include <QString>

#include <cstdint>

class QLabel;
class QLineEdit;
class QWidget;

namespace otn
{

// The pictures of the port modes by name ("BM_NORMAL", "BM_LOOPBACK",
// "BM_THROUGH_TRANSPARENT", "BM_THROUGH_OVERWRITE", "BM_THROUGH_ANALYZED"),
// drawn here; a null picture for any other name.
QPixmap PortModePicture(const QString &name);

// Cm or CnD with four decimals; "-" when not valid.
QString GmpValueText(bool valid, long double value);

class TForm_PortSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_PortSetting(framework::TForm_App &owner);

    // The controls by their form names (BtnMode, GrpThrough, TxtCmValueH, ...).
    template <class W = QWidget> W *Control(const char *name) const
    {
        return findChild<W *>(QString::fromLatin1(name));
    }
    // The name of the picture shown ("" when none).
    const QString &PictureName() const { return FPictureName; }
    std::int64_t CurrentClockSource() const { return FCurrentClockSource; }
    int OverwriteRow() const { return FOverwriteRow; }
    int OverwriteCol() const { return FOverwriteCol; }

    void BtnOverwritePositionClick();
    // Stores, sends and remembers the clock source as sent only when every
    // group went out (a failed apply resends all next time).
    bool ApplySettings() override;

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void ParamChange(framework::ui::TParamLink &link);
    void PortRefresh();
    void ClockSourceRefresh();
    void PayloadRefresh();
    void OverwriteCaption();
    bool Linked(std::uint16_t id) const;
    std::int64_t Edited(std::uint16_t id) const;
    void SetToggle(std::uint16_t id, bool on);

    std::int64_t FCurrentClockSource = 0;
    std::int64_t FCurrentClock10MH = 0;
    std::int64_t FStoredClockSource = 0;
    int FOverwriteCol = 1;
    int FOverwriteRow = 1;
    TThroughCondition FThroughCond = tcNormal;
    QString FPictureName;
};

} // namespace otn
