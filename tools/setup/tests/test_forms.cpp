// The forms offscreen: the remote form's load and Apply over a fixture
// adapter list and a recording action runner, the keypad, the password and
// error dialogs, and screenshots of the splash, the remote form and the keypad.
#include "FrmMessage.h"
#include "FrmNumber1.h"
#include "FrmPasswd.h"
#include "FrmRemote.h"
#include "FrmSplash.h"
#include "MaintenancePassword.h"
#include "SetupServices.h"

#include "QtTestSupport.h"
#include "port/msgbox.h"
#include "port/net_interfaces.h"
#include "port/system_action.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

// Runs the setup dialogs against replaced services and checks what they show, what they write to
// the settings file and which system commands they request. The fixture gives a test its own
// folder with a small settings file and message table, collects error dialogs in a list, and hands
// message boxes and system actions to recorders. A test then loads a SetupState, builds a form on
// it and works the form through its public widgets. The replaced services are process-wide, so
// they are installed before a form exists and put back in TearDown.
port::NetInterface Wired(const char *name, std::array<uint8_t, 4> address, bool leased = false)
{
    port::NetInterface i;
    i.name = name;
    i.wired = true;
    port::Ipv4Address a;
    a.address = address;
    a.mask = {255, 255, 255, 0};
    // The remote form marks an adapter with a leased address as "(DHCP)" in its title, and Apply
    // requests no address change for it.
    a.leased = leased;
    i.ipv4.push_back(a);
    return i;
}

// Shared stage for the form tests. The expectations depend on its exact settings text, its message
// table and its two default adapters, so changing one of these means changing the expected strings
// too.
class FormsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Qt aborts the process when a widget is built without an application object, so this
        // comes before anything else.
        ui_test::EnsureQtApplication();
        dir_ = std::filesystem::temp_directory_path() /
               ("delvoran_forms_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was killed skips TearDown; what it left here would otherwise be taken for
        // this run's files.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        delvoran::SetLogFolder(dir_.string());
        std::ofstream(dir_ / "SuData_Orveli.txt", std::ios::binary) << kFile;
        // The lambda keeps the fixture pointer, which is why TearDown has to take the presenter
        // out before the fixture is destroyed. Returning true tells the caller that the dialog was
        // shown.
        delvoran::SetErrorDialogPresenter([this](const delvoran::ErrorDialogText &t, std::string *) {
            dialogs_.push_back(delvoran::CodeLine(t) + "|" + t.detail);
            return true;
        });
        // A code missing from the table is left out of the dialog's code line, so the codes
        // expected below must be listed here for "Error Code:0x01006" and the like to appear.
        std::ofstream(dir_ / "m.txt") << "0x00040=w\n0x01003=a\n0x01004=b\n0x01005=c\n0x01006=d\n";
        delvoran::Messages().Load((dir_ / "m.txt").string());
        port::setMessageBoxService(boxes_);
        port::setActionRunner(runner_);
        port::setActionCommand(port::SystemAction::SetNetworkAddress,
                               {"set-address", "{connection}", "{address}", "{mask}", "{gateway}"});
        Interfaces({Wired("eth0", {192, 168, 0, 10}), Wired("eth1", {10, 0, 0, 5})});
    }
    void TearDown() override
    {
        port::setNetworkInterfaceSource({});
        port::clearActionCommands();
        port::setActionRunner(nullptr);
        port::setMessageBoxService(nullptr);
        delvoran::SetErrorDialogPresenter({});
        delvoran::SetLogFolder({});
        std::filesystem::remove_all(dir_);
    }
    // Replaces the adapter list seen by forms built from now on; call it before constructing the
    // form.
    void Interfaces(std::vector<port::NetInterface> list)
    {
        // The source is called after this function has returned, so the lambda holds its own copy
        // of the list.
        port::setNetworkInterfaceSource([list] { return list; });
    }
    // Uses EXPECT because the fatal ASSERT macros work only in functions that return void. After a
    // failed read the state is still returned and the test goes on.
    delvoran::SetupState Loaded()
    {
        delvoran::SetupState s;
        EXPECT_TRUE(delvoran::subReadRemoteCntFile(s, dir_.string()));
        return s;
    }
    // Binary mode keeps each \r\n as it lies on disk, so comparisons see the real line ends.
    std::string File() const
    {
        std::ifstream in(dir_ / "SuData_Orveli.txt", std::ios::binary);
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    }
    // Sets no Gpib key, so the rewritten file shows the defaults DEVICE, 1, 1 and 1 for those
    // lines.
    static constexpr const char *kFile =
        "[Remote]\r\nActiveIf=Ethernet\r\nEtherPort=5001\r\n[Dip switch]\r\nA=1\r\n";
    std::filesystem::path dir_;
    // One "code line|detail" string per dialog, in the order shown.
    std::vector<std::string> dialogs_;
    std::shared_ptr<port::RecordingMessageBox> boxes_ = std::make_shared<port::RecordingMessageBox>();
    // Shared with the port layer, so the fixture can still read the recorded commands after
    // handing the runner over.
    std::shared_ptr<port::RecordingActionRunner> runner_ = std::make_shared<port::RecordingActionRunner>();
};

// Walks one form through load, keypad entry, a refused Apply, a good Apply and the interface
// toggle. The steps build on each other: the gateway left half filled by the keypad is what the
// first Apply refuses.
TEST_F(FormsTest, ApplyChangesTheStaticAdapterAndWritesTheFile)
{
    delvoran::SetupState s = Loaded();
    // The form works on s itself, not on a copy, as the toggle at the end shows, so s has to
    // outlive the form.
    delvoran::FrmRemote form(s, nullptr, dir_.string());
    EXPECT_EQ(form.CommInterface->text(), "Ethernet");
    EXPECT_TRUE(form.frmEthernet->isEnabled());
    EXPECT_FALSE(form.frmGPIB->isEnabled());
    // eth1 is listed, yet its group is disabled; Apply still requests a command for it further
    // down.
    EXPECT_FALSE(form.frmConnector[1]->isEnabled());
    EXPECT_EQ(form.frmConnector[0]->title(), "eth0");
    EXPECT_EQ(form.textIPAddr[0]->text(), "192");
    EXPECT_EQ(form.textGaytway[0]->text(), "");
    // Typing is undone; the keypad sets the value.
    QTest::keyClicks(form.texPortNumber, "9");
    EXPECT_EQ(form.texPortNumber->text(), "5001");
    std::vector<std::string> titles;
    // Takes the place of the modal keypad, which would wait for a user. It notes the request as
    // title, range, digit count and current value, then answers 4500 for the port and 1 for the
    // rest.
    form.SetKeypadRunner([&titles](delvoran::KeypadRequest &r) {
        titles.push_back(r.title + " " + std::to_string(int(r.minimum)) + "-" +
                         std::to_string(int(r.maximum)) + "/" + std::to_string(r.digits) + " " + r.value);
        r.value = r.title == "Port" ? "4500" : "1";
    });
    form.texPortNumber->Activate();
    // Three of the four gateway parts are filled. Part 3 stays blank, which makes the gateway
    // incomplete.
    form.textGaytway[0]->Activate();
    form.textGaytway[1]->Activate();
    form.textGaytway[2]->Activate();
    form.textIPAddr[0]->Activate();
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Port 1024-5001/4 5001", "Gateway 0-255/3 ", "Gateway 0-255/3 ",
                                        "Gateway 0-255/3 ", "IP Address 1-223/3 192"}));
    EXPECT_EQ(form.texPortNumber->text(), "4500");
    // A gateway with its last part blank is refused: nothing runs, nothing is written.
    form.Apply();
    EXPECT_EQ(dialogs_, (std::vector<std::string>{"Error Code:0x01006|"}));
    EXPECT_TRUE(runner_->commands().empty());
    EXPECT_EQ(File(), kFile);
    // "Clear" empties the gateway; the address 1.168.0.10 is applied.
    form.ButGaytewayClear[0]->click();
    form.Apply();
    // Fatal, because the next lines index into the list.
    ASSERT_EQ(runner_->commands().size(), 2u);
    EXPECT_EQ(runner_->commands()[0].argv,
              (std::vector<std::string>{"set-address", "eth0", "1.168.0.10", "255.255.255.0", ""}));
    EXPECT_EQ(runner_->commands()[1].argv[1], "eth1");
    // The block is rebuilt in its fixed key order, followed by an empty line and the kept lines
    // from "[Dip switch]" on.
    EXPECT_EQ(File(), "[Remote]\r\nActiveIf=Ethernet\r\nGpib=DEVICE\r\nGpibAddrTovik=1\r\nGpibAddr=1\r\n"
                      "GpibIfName=1\r\nEtherPort=4500\r\n\r\n[Dip switch]\r\nA=1\r\n");
    EXPECT_TRUE(form.ApplyButton->isEnabled());
    // The toggle switches the interface.
    form.CommInterface->click();
    EXPECT_EQ(s.remote.ActiveIf, "GPIB");
    EXPECT_TRUE(form.frmGPIB->isEnabled());
    EXPECT_FALSE(form.frmEthernet->isEnabled());
}

TEST_F(FormsTest, NoneStaysNoneNoAdapterHidesTheToggleAndAFailingChangeIsLogged)
{
    // There is no "[Remote]" heading here; the key is read all the same.
    std::ofstream(dir_ / "SuData_Orveli.txt", std::ios::binary) << "ActiveIf=None\r\n[Dip switch]\r\n";
    delvoran::SetupState s = Loaded();
    // Set before the form is built, since the form has already hidden the toggle when its
    // constructor returns.
    Interfaces({});
    {
        delvoran::FrmRemote form(s, nullptr, dir_.string());
        EXPECT_TRUE(form.frmActive->isHidden());
        // isHidden reads the widget's own flag. isVisible would be false for any form that was not
        // shown and so would prove nothing.
        EXPECT_EQ(form.CommInterface->text(), "Ether");
        // Called directly because the button is hidden; without an adapter the call leaves the
        // text alone.
        form.ToggleInterface();
        EXPECT_EQ(form.CommInterface->text(), "Ether");
        form.Apply();
    }
    EXPECT_TRUE(runner_->commands().empty());
    // The 27 characters are 8 + 2 for the heading, 13 + 2 for "ActiveIf=None" and 2 for the start
    // of the next key. They prove that None was not replaced by the interface the button names.
    EXPECT_EQ(File().substr(0, 27), "[Remote]\r\nActiveIf=None\r\nGp");

    // An address in 192.168.1.x is reported on load; a change that fails is
    // logged with its code and the file is still written.
    Interfaces({Wired("eth0", {192, 168, 1, 10}), Wired("dhcp0", {10, 0, 0, 5}, true)});
    // The recorder hands this code back as the command's result, which turns the address change
    // into a failure.
    runner_->setExitCode(5);
    std::filesystem::remove(dir_ / "SuData_Orveli.txt");
    // s is not read again, so the ActiveIf=None expected at the end comes from memory and not from
    // this file.
    std::ofstream(dir_ / "SuData_Orveli.txt", std::ios::binary) << "[Dip switch]\r\n";
    delvoran::FrmRemote form(s, nullptr, dir_.string());
    EXPECT_EQ(dialogs_, (std::vector<std::string>{"Error Code:0x01003|"}));
    EXPECT_EQ(form.frmConnector[1]->title(), "dhcp0(DHCP)");
    form.Apply();
    ASSERT_EQ(runner_->commands().size(), 1u);
    std::ifstream log(dir_ / "Delvoran.log");
    std::string line;
    std::getline(log, line);
    // Searched for rather than compared, because the line begins with the time of the run.
    EXPECT_NE(line.find(": SetNetworkAddress \"eth0\" ended with code 5(blnExecRMT_Adapter)"),
              std::string::npos);
    EXPECT_EQ(File().substr(0, 27), "[Remote]\r\nActiveIf=None\r\nGp");
}

TEST_F(FormsTest, TheKeypadFormShowsTheDisplayAndTheRange)
{
    delvoran::KeypadRequest r;
    r.minimum = 0, r.maximum = 255, r.digits = 2, r.mode = delvoran::KeypadMode::Hexadecimal, r.title = "MAC";
    delvoran::FrmNumber1 keypad(r);
    EXPECT_EQ(keypad.windowTitle(), "MAC");
    EXPECT_EQ(keypad.RangeText(), " 0 to FF");
    // With two digits allowed the third F is dropped, so the display stops at FF.
    for (int n = 0; n < 3; ++n)
        keypad.Button("F")->click();
    EXPECT_EQ(keypad.DisplayText(), "FF");
    keypad.Button("<=")->click();
    EXPECT_EQ(keypad.DisplayText(), "F");
    keypad.show();
    const QImage shot = keypad.grab().toImage();
    EXPECT_GT(ui_test::CountColours(shot), 2);
    ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, "delvoran_keypad.png");
    // Enter writes into r, the request the form was built on; F is 15 and within 0 to 255, so it
    // is stored unchanged.
    keypad.Button("Enter")->click();
    EXPECT_EQ(r.value, "F");

    delvoran::KeypadRequest d;
    d.minimum = 1, d.maximum = 30, d.digits = 2;
    delvoran::FrmNumber1 decimal(d);
    // The form is not shown here, so the test asks whether the key would be visible if it were.
    EXPECT_FALSE(decimal.Button("A")->isVisibleTo(&decimal));
}

TEST_F(FormsTest, ThePasswordDialogRefusesWrongAndUnsetPasswords)
{
    const std::string ini = (dir_ / "Delvoran.ini").string();
    {
        delvoran::FrmPasswd unset(nullptr, ini);
        EXPECT_EQ(unset.Notice().toStdString(), delvoran::kNoPasswordText);
        unset.Entry()->setText("guess");
        unset.Ok();
        EXPECT_FALSE(unset.Accepted());
        EXPECT_TRUE(unset.Entry()->text().isEmpty());
    }
    // The second argument is the iteration count, which is stored as part of the hash.
    ASSERT_TRUE(delvoran::StorePasswordHash(delvoran::HashPassword("right", 1000), ini));
    delvoran::FrmPasswd dialog(nullptr, ini);
    EXPECT_TRUE(dialog.Notice().isEmpty());
    EXPECT_EQ(dialog.Entry()->echoMode(), QLineEdit::Password);
    dialog.Entry()->setText("wrong");
    // Return in the entry field has to take the same path as Ok: check, report, empty the field.
    QTest::keyClick(dialog.Entry(), Qt::Key_Return);
    EXPECT_FALSE(dialog.Accepted());
    EXPECT_TRUE(dialog.Entry()->text().isEmpty());
    // A single entry also shows that the attempt without a stored password opened no error dialog.
    EXPECT_EQ(dialogs_, (std::vector<std::string>{"Error Code:0x00040|Wrong Password."}));
    dialog.Entry()->setText("right");
    dialog.Ok();
    EXPECT_TRUE(dialog.Accepted());
}

TEST_F(FormsTest, TheErrorDialogAndTheScreenshots)
{
    delvoran::FrmMessage message(delvoran::MakeErrorDialogText("0x00040", std::string(250, 'x')));
    EXPECT_EQ(message.windowTitle(), "Error");
    EXPECT_EQ(message.CodeText(), "Error Code:0x00040");
    // The w is the table's text for 0x00040. The 250 characters are cut to 197 plus three dots,
    // 200 in all.
    EXPECT_EQ(message.BodyText().toStdString(), "w\r\n" + std::string(197, 'x') + "...");

    delvoran::FrmSplash splash;
    splash.show();
    EXPECT_EQ(splash.geometry(), QRect(0, 0, 1280, 768));
    const QImage s = splash.grab().toImage();
    // The grabbed image is measured in device pixels, so this equality needs a display scale of 1.
    EXPECT_EQ(s.size(), QSize(1280, 768));
    EXPECT_GT(ui_test::CountColours(s), 10);
    ui_test::SaveScreenshot(s, ORVELIN_BUILD_TEST_DIR, "delvoran_splash.png");

    delvoran::SetupState state = Loaded();
    delvoran::FrmRemote remote(state, nullptr, dir_.string());
    remote.show();
    const QImage r = remote.grab().toImage();
    EXPECT_GT(r.width(), 300);
    EXPECT_GT(r.height(), 200);
    // A colour count detects a blank picture without tying the test to fonts or exact pixels.
    EXPECT_GT(ui_test::CountColours(r), 3);
    ui_test::SaveScreenshot(r, ORVELIN_BUILD_TEST_DIR, "delvoran_remote.png");
}

} // namespace
