// A controller on 127.0.0.1 against the whole stack: the manager's operation
// status as the device handler's OPERation register shows it.
#include "ManagerRemote.h"

using e2e::EthernetPluginRemote;
using testing_remote::Controller;

namespace
{

uint16_t ManagerRegister(uint32_t reg)
{
    uint16_t value = 0xFFFF;
    EXPECT_EQ(AmIfGetStatusRegister(reg, &value), 1) << std::hex << reg;
    return value;
}

} // namespace

// *RST runs the initialisation (command 20005), which holds bit 12 of the
// manager's condition for its whole run, the reset of the register in
// between included. The controller finds the bit latched in the OPERation
// event register and the condition clear again; the manager's own event
// register latched it too. Nothing before had set a bit, and the shipped
// plug-in measures nothing, so the measuring lamp stays off.
TEST_F(EthernetPluginRemote, InitialisingLatchesBit12InTheOperationRegisters)
{
    const std::vector<std::string> replies = Talk([port = listening] {
        std::vector<std::string> r;
        Controller c(port, 15000);
        if (!c.open())
            return r;
        r.push_back(c.query(":STAT:OPER:COND?\n"));
        r.push_back(c.query(":STAT:OPER:EVEN?\n"));
        c.send("*RST\n");
        r.push_back(c.query(":STAT:OPER:COND?\n"));
        r.push_back(c.query(":STAT:OPER:EVEN?\n"));
        r.push_back(c.query(":STAT:OPER:EVEN?\n")); // read and cleared
        r.push_back(c.query("SYST:ERR?\n"));
        // Served after the channels' initialisation that *RST posted (the
        // session stays until then).
        r.push_back(c.query(":SOUR:STR:ENAB?\n"));
        return r;
    });
    EXPECT_EQ(replies,
              (std::vector<std::string>{"0\n", "0\n", "0\n", "4096\n", "0\n", "0,\"No error\"\n", "1\n"}));

    EXPECT_EQ(ManagerRegister(0x105), 0);
    EXPECT_EQ(ManagerRegister(0x101), 0x1000);
    EXPECT_EQ(ManagerRegister(0x101), 0) << "the first read cleared it";
    int32_t measuring = -1;
    EXPECT_EQ(AmIfGetLEDStatus(4, &measuring), 0);
    EXPECT_EQ(measuring, 0) << "bit 12 is not the measuring bit 4";
    ExpectNoMessageBox();
}
