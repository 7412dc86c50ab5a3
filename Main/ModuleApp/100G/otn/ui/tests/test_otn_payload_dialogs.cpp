// The OTN payload dialogs on the offscreen platform over the shared module
// stand-ins with the unit emulator's OTN module: the "Test Pattern" dialog
// of the PRBS builds and the "GFP-T" dialog with its "UPI Select" picker.
#include "ModuleWindowFixture.h"
#include "OtnWindowFixture.h"

#include "framework/CommDef.h"
#include "otn/app/OtnParams.h"
#include "otn/ui/DlgGfpT.h"
#include "otn/ui/DlgTestPattern.h"
#include "otn/ui/FrmMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace
{

using moduletest::Popups;
using namespace otn;
using namespace otnwindow;

std::string Text(const QWidget *w)
{
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text().toStdString();
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return l->text().toStdString();
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text().toStdString();
    return {};
}

class OtnPayloadDialogs : public moduletest::TModuleWindowOf<TOtnApp>
{
  protected:
    OtnPayloadDialogs() : TModuleWindowOf({.OpenWindow = false, .EmulatedModule = true}) {}

    template <class Dialog> Dialog &OpenButton(std::int32_t id)
    {
        const int index = Form().SettingButtonIndex(id);
        if (index < 0)
            throw std::runtime_error("the build has no such button");
        return OpenDialog<Dialog>(index);
    }
    static std::int64_t Sent(std::uint32_t group, std::uint16_t item)
    {
        return ModuleValue(framework::MapSetID(group), item);
    }
};

TEST(UpiBinaryText, EightDigitsInTwoGroups)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0000 0000"}, {6, "0000 0110"}, {0x5A, "0101 1010"}, {255, "1111 1111"}};
    for (const auto &[upi, text] : cases)
        EXPECT_EQ(UpiBinaryText(upi), text) << upi;
}

TEST_F(OtnPayloadDialogs, Word16HidesTheInversionAndShowsItsValueWhichOkSends)
{
    Open(kQuillan);
    auto &d = OpenButton<TForm_TestPattern>(kButtonTestPattern);
    EXPECT_EQ(d.windowTitle().toStdString(), "Test Pattern");
    EXPECT_EQ(Text(d.BtnPayloadData()), "PRBS31");
    EXPECT_FALSE(d.BtnInvert()->isHidden());
    EXPECT_FALSE(d.LblInvert()->isHidden());
    EXPECT_TRUE(d.EditWord16()->isHidden());

    // PRBS15, PRBS23, PRBS31, Word16 in this build.
    Popups.select = {3};
    ui_test::Click(*d.BtnPayloadData());
    EXPECT_TRUE(d.BtnInvert()->isHidden());
    EXPECT_TRUE(d.LblInvert()->isHidden());
    EXPECT_FALSE(d.EditWord16()->isHidden());
    Popups.keypad = {0x1234};
    ui_test::Click(*d.EditWord16());
    ui_test::Click(*d.CmdApply());
    EXPECT_EQ(Sent(7, ID_PAYLOAD_DATA), 1);
    EXPECT_EQ(Sent(7, ID_PAYLOAD_WORD16), 0x1234);

    // Back to a PRBS: the inversion returns and is sent with it.
    Popups.select = {1};
    ui_test::Click(*d.BtnPayloadData());
    EXPECT_FALSE(d.BtnInvert()->isHidden());
    EXPECT_TRUE(d.EditWord16()->isHidden());
    ui_test::Click(*d.BtnInvert());
    ui_test::Click(*d.CmdOK());
    EXPECT_EQ(Sent(7, ID_PAYLOAD_DATA), 2);
    EXPECT_EQ(Sent(7, ID_PAYLOAD_INVERT), 1);
    EXPECT_TRUE(Popups.boxes.empty());
}

TEST_F(OtnPayloadDialogs, GfpTShowsTheUpiWithItsNameAndAPtiChangeKeepsTheValue)
{
    Open(kDrabwell);
    auto &d = OpenButton<TForm_GfpTSetting>(kButtonGfpT);
    EXPECT_EQ(d.windowTitle().toStdString(), "GFP-T");
    EXPECT_EQ(Text(d.BtnPti()), "000 - User data");
    EXPECT_EQ(Text(d.BtnUPI()), "0000 0110");
    EXPECT_EQ(Text(d.TxtUPI()), "Transparent Gbit Ethernet");
    EXPECT_EQ(Text(d.TxtPresync()), "1");
    EXPECT_EQ(Text(d.TxtCsfRecovery()), "3");

    // "100 - Client management": 6 has no name there.
    Popups.select = {4};
    ui_test::Click(*d.BtnPti());
    EXPECT_EQ(Text(d.BtnUPI()), "0000 0110");
    EXPECT_EQ(Text(d.TxtUPI()), "Reserved");
    EXPECT_EQ(d.UpiValue(), 6);
    ui_test::Click(*d.CmdOK());
    EXPECT_EQ(Sent(36, ID_GFP_PTI), 4);
    EXPECT_EQ(Sent(36, ID_GFP_UPI), 6);
}

TEST_F(OtnPayloadDialogs, ThePickerListsTheNamedValuesTwoARowAndOnlyOkTakesTheChoice)
{
    Open(kDrabwell);
    auto &d = OpenButton<TForm_GfpTSetting>(kButtonGfpT);
    Popups.select = {4};
    ui_test::Click(*d.BtnPti());

    // Cancel after a value was clicked keeps the dialog's UPI.
    WithModal<TForm_UpiSelect>(*d.BtnUPI(), [](TForm_UpiSelect &picker) {
        EXPECT_EQ(picker.windowTitle().toStdString(), "UPI Select");
        EXPECT_EQ(Text(picker.EditHex()), "06");
        EXPECT_EQ(Text(picker.TxtMnemonic()), "0000 0110 - Reserved");
        const auto &buttons = picker.ValueButtons();
        ASSERT_EQ(buttons.size(), 5u);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(Text(buttons[i]), UpiBinaryText(static_cast<int>(i) + 1));
            EXPECT_EQ(buttons[i]->x(), buttons[i % 2]->x());
            EXPECT_EQ(buttons[i]->y(), buttons[(i / 2) * 2]->y());
        }
        EXPECT_LT(buttons[0]->x(), buttons[1]->x());
        EXPECT_LT(buttons[1]->y(), buttons[2]->y());
        ui_test::Click(*buttons[2]);
        EXPECT_TRUE(picker.isVisible());
        EXPECT_EQ(Text(picker.EditHex()), "03");
        EXPECT_EQ(Text(picker.TxtMnemonic()), "0000 0011 - Client defect clear indication (DCI)");
        ui_test::Click(*picker.CmdCancel());
    });
    EXPECT_EQ(d.UpiValue(), 6);
    EXPECT_EQ(Text(d.BtnUPI()), "0000 0110");

    WithModal<TForm_UpiSelect>(*d.BtnUPI(), [](TForm_UpiSelect &picker) {
        ui_test::Click(*picker.ValueButtons()[4]);
        ui_test::Click(*picker.CmdOK());
    });
    EXPECT_EQ(d.UpiValue(), 5);
    EXPECT_EQ(Text(d.TxtUPI()), "Client reverse defect indication (RDI)");
    // Nothing is written before the dialog stores.
    EXPECT_EQ(d.Parameters()->GetIntValue(ID_GFP_UPI, -1), 6);
    ui_test::Click(*d.CmdOK());
    EXPECT_EQ(Sent(36, ID_GFP_UPI), 5);
}

TEST_F(OtnPayloadDialogs, APtiWithoutNamesGivesNoButtonsButTheHexKeypad)
{
    Open(kDrabwell);
    auto &d = OpenButton<TForm_GfpTSetting>(kButtonGfpT);
    Popups.select = {1};
    ui_test::Click(*d.BtnPti());
    WithModal<TForm_UpiSelect>(*d.BtnUPI(), [](TForm_UpiSelect &picker) {
        EXPECT_TRUE(picker.ValueButtons().empty());
        EXPECT_EQ(picker.findChild<QWidget *>(QStringLiteral("BtnValue"))->isHidden(), true);
        EXPECT_LT(picker.width(), 1047);
        Popups.keypad = {0x42};
        ui_test::Click(*picker.EditHex());
        EXPECT_EQ(Text(picker.EditHex()), "42");
        EXPECT_EQ(Text(picker.TxtMnemonic()), "0100 0010 - Reserved");
        ui_test::Click(*picker.CmdOK());
    });
    EXPECT_EQ(d.UpiValue(), 0x42);
    EXPECT_EQ(Text(d.BtnUPI()), "0100 0010");
    ASSERT_EQ(Popups.keypadShown.size(), 1u);
    EXPECT_EQ(Popups.keypadShown[0].title, "UPI");
    EXPECT_EQ(Popups.keypadShown[0].min, 0);
    EXPECT_EQ(Popups.keypadShown[0].max, 255);
    EXPECT_EQ(Popups.keypadShown[0].base, QVKEYPAD_HEX);
    EXPECT_EQ(Popups.keypadShown[0].start, 6);
    ui_test::Click(*d.CmdOK());
    EXPECT_EQ(Sent(36, ID_GFP_PTI), 1);
    EXPECT_EQ(Sent(36, ID_GFP_UPI), 0x42);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
