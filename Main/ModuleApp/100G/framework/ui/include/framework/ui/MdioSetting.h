// The MDIO dialog (button 13): writes and reads one register of the
// transceiver's MDIO through a private parameter set (240-242, group 13)
// and shows the transceiver's information block (12550, framework/
// MdioBlock.h) decoded field by field.
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QTableWidget;

namespace framework
{
class TForm_App;
class TParamMgr;
} // namespace framework

namespace framework::ui
{

class TParamLink_Int;

inline constexpr const char *kMdioInvalidText = "--------";

// "%d.%.*d" of a version in tenths (12 -> "1.2") or hundredths (305 -> "3.05").
std::string MdioTenthsText(std::uint32_t value);
std::string MdioHundredthsText(std::uint32_t value);
// The module state from its low 16 bits; `version` is the MDIO version in
// tenths (0 when unknown): from 1.2 on the highest set bit of 8..0 names
// the state ("0020h: Ready State"), below it bits 15-12 do ("0110b: Ready").
std::string MdioStateText(std::uint16_t state, std::uint32_t version);
// A vendor text of up to 16 bytes, ending at the first zero; every byte
// outside 32..126 shows as ".".
std::string MdioVendorText(std::span<const std::uint8_t> bytes);
// The rows (name, value) of the information grid from a block of `size`
// bytes as the module answered it; a block that could not be read or is
// shorter than the record shows every value as "--------".
std::vector<std::pair<std::string, std::string>> MdioInformationRows(std::span<const std::uint8_t> block,
                                                                     bool read_ok);

class TForm_MdioSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_MdioSetting(framework::TForm_App &owner);
    ~TForm_MdioSetting() override;

    void BtnWriteClick();
    void BtnReadClick();

    framework::TParamMgr &LocalParams() const { return *FLocalParams; }
    QLineEdit *EditAddress() const { return FEditAddress; }
    QLineEdit *EditData() const { return FEditData; }
    TQvPanelButton *BtnWrite() const { return FBtnWrite; }
    TQvPanelButton *BtnRead() const { return FBtnRead; }
    QTableWidget *GridInformation() const { return FGridInformation; }
    TParamLink_Int *ParamAddress() const { return FParam_Address; }
    TParamLink_Int *ParamValue() const { return FParam_Value; }

  protected:
    void InitControls() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void FormCreate();
    void FillInformation();
    void GridInformationEnter();
    void GridInformationExit();

    std::unique_ptr<framework::TParamMgr> FLocalParams;
    TParamLink_Int *FParam_Address = nullptr;
    TParamLink_Int *FParam_Value = nullptr;
    QLineEdit *FEditAddress = nullptr;
    QLineEdit *FEditData = nullptr;
    TQvPanelButton *FBtnWrite = nullptr;
    TQvPanelButton *FBtnRead = nullptr;
    QTableWidget *FGridInformation = nullptr;
};

std::unique_ptr<framework::IFormDialog> MdioSettingDialog(framework::TForm_App &owner);

} // namespace framework::ui
