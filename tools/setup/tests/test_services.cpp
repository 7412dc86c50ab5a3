// The error dialog texts, the error log, the maintenance password and the
// on-screen keyboard.
#include "MaintenancePassword.h"
#include "OnScreenKeyboard.h"
#include "SetupServices.h"

#include "port/msgbox.h"
#include "port/process.h"
#include "port/system_action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{

// Checks the services behind the setup forms: error dialog texts, the error log, password hashing
// and the on-screen keyboard process. The fixture loads a two-entry message table and records
// message boxes, so reports can be read back instead of being shown. Presenter, log clock, log
// folder and action runner are process-wide hooks; a test that sets one resets it before it ends.
// The keyboard test starts real processes, while the others stay within the test folder.
class ServicesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("delvoran_services_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Mixes the forms the table has to cope with: a comment, a \r\n line end, an empty line
        // and blanks around the equals sign.
        std::ofstream(dir_ / "messages.txt") << "; comment\n0x00020=The settings file was not found.\r\n\n"
                                             << "0x00040 = Wrong.\n";
        // Fatal, because without the table the tests would fail on their texts and not on the real
        // cause.
        ASSERT_TRUE(delvoran::Messages().Load((dir_ / "messages.txt").string()));
        port::setMessageBoxService(boxes_);
    }
    void TearDown() override
    {
        port::setMessageBoxService(nullptr);
        delvoran::Messages().Load((dir_ / "none").string());
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::shared_ptr<port::RecordingMessageBox> boxes_ = std::make_shared<port::RecordingMessageBox>();
};

TEST_F(ServicesTest, TheDialogLooksTheCodeUpAndCutsLongTexts)
{
    // Only the two entries count, not the comment or the empty line.
    EXPECT_EQ(delvoran::Messages().size(), 2u);
    const std::string detail(250, 'd');
    const delvoran::ErrorDialogText known = delvoran::MakeErrorDialogText("0x00020", detail);
    EXPECT_EQ(delvoran::CodeLine(known), "Error Code:0x00020");
    EXPECT_EQ(known.message, "The settings file was not found.");
    EXPECT_EQ(known.detail, std::string(197, 'd') + "...");
    // Exactly 200 characters pass uncut; 250 become 197 plus three dots, which is 200 again.
    EXPECT_EQ(delvoran::MakeErrorDialogText("0x00040", std::string(200, 'e')).detail, std::string(200, 'e'));

    const delvoran::ErrorDialogText unknown = delvoran::MakeErrorDialogText("0x99999", "only this");
    EXPECT_EQ(delvoran::CodeLine(unknown), "Error Code:");
    // An unknown code has no message, so the body starts with an empty line and the detail follows
    // it. The code itself is dropped from the code line.
    EXPECT_EQ(delvoran::BodyText(unknown), "\r\nonly this");

    // Without a window the dialog goes through the message-box service; a
    // presenter that cannot show it makes the system-error box say so.
    delvoran::ShowErrorDialog("0x00040", "Wrong Password.");
    // Returning false with a reason is how a presenter reports that it could not show the dialog;
    // the reason ends up as the last line of the system-error box.
    delvoran::SetErrorDialogPresenter([](const delvoran::ErrorDialogText &, std::string *why) {
        *why = "no screen";
        return false;
    });
    delvoran::ShowErrorDialog("0x00040");
    delvoran::SetErrorDialogPresenter({});
    const auto boxes = boxes_->boxes();
    // One box from the call without a presenter and one from the failed presenter.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Error Code:0x00040\r\nWrong.\r\nWrong Password.");
    EXPECT_EQ(boxes[1].text, "System error is occurred.\r\nExit this program.\r\nno screen");
    EXPECT_EQ(boxes[1].type, MB_OK | MB_ICONHAND);
}

TEST_F(ServicesTest, TheLogAppendsALinePerFailureWithTheClocksTime)
{
    delvoran::SetLogFolder(dir_.string());
    delvoran::SetLogClock([] {
        std::tm t{};
        // std::tm counts years from 1900 and months from 0, so 127 and 0 give 2027/01.
        t.tm_year = 127, t.tm_mon = 0, t.tm_mday = 2, t.tm_hour = 23, t.tm_min = 4, t.tm_sec = 5;
        return t;
    });
    std::vector<bool> pointer;
    // One logged error calls the hook twice, with true and then with false.
    delvoran::SetLogPointerHook([&pointer](bool arrow) { pointer.push_back(arrow); });
    EXPECT_TRUE(delvoran::LogError("disk full(bAppPreExecute)"));
    // Removed before the second error is logged; the lambda refers to a local vector and must not
    // stay installed after the test.
    delvoran::SetLogPointerHook({});
    EXPECT_EQ(pointer, (std::vector<bool>{true, false}));
    EXPECT_TRUE(delvoran::LogError("second"));
    std::ifstream in(dir_ / "Delvoran.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "2027/01/02 23:04:05: disk full(bAppPreExecute)\r\n2027/01/02 23:04:05: second\r\n");
    // Logging also shows a box, one for each line written.
    ASSERT_EQ(boxes_->boxes().size(), 2u);
    EXPECT_EQ(boxes_->boxes()[0].caption, "Orvelin");

    // A log that cannot be written: the box names the text as its title.
    delvoran::SetLogFolder((dir_ / "missing" / "folder").string());
    EXPECT_TRUE(delvoran::LogError("lost"));
    ASSERT_EQ(boxes_->boxes().size(), 3u);
    EXPECT_EQ(boxes_->boxes()[2].caption, "lost");
    EXPECT_EQ(boxes_->boxes()[2].type, MB_OK | MB_ICONHAND);
    // TearDown does not reset the clock and the folder, so it is done here; otherwise later tests
    // would log with the fixed time.
    delvoran::SetLogClock({});
    delvoran::SetLogFolder({});
}

// Covers hashing, storing and checking, then malformed hashes: no format at all, zero iterations,
// a count beyond 32 bits, a salt one digit short, a salt that is not hexadecimal, and a good hash
// with an extra field.
TEST_F(ServicesTest, ThePasswordIsKeptAsASaltedHashOnly)
{
    const std::string ini = (dir_ / "Delvoran.ini").string();
    // There is no file yet. NotSet is kept apart from Wrong so that the dialog can tell the user
    // that no password exists.
    EXPECT_EQ(delvoran::CheckMaintenancePassword("anything", ini), delvoran::PasswordCheck::NotSet);
    const std::string hash = delvoran::HashPassword("s3cret pass", 1000);
    EXPECT_EQ(hash.rfind("pbkdf2-sha256$1000$", 0), 0u);
    // After the prefix come 32 hexadecimal digits of salt (16 bytes), a separator and 64 digits
    // (32 bytes), the output size of SHA-256.
    EXPECT_EQ(hash.size(), std::string("pbkdf2-sha256$1000$").size() + 32 + 1 + 64);
    EXPECT_NE(delvoran::HashPassword("s3cret pass", 1000), hash); // a fresh salt each time
    ASSERT_TRUE(delvoran::StorePasswordHash(hash, ini));
    EXPECT_EQ(delvoran::CheckMaintenancePassword("s3cret pass", ini), delvoran::PasswordCheck::Right);
    EXPECT_EQ(delvoran::CheckMaintenancePassword("s3cret pasS", ini), delvoran::PasswordCheck::Wrong);
    EXPECT_EQ(delvoran::CheckMaintenancePassword("", ini), delvoran::PasswordCheck::Wrong);
    std::ifstream in(ini);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Looks through the raw file, so the password would be found under any key.
    EXPECT_EQ(text.find("s3cret"), std::string::npos);

    // Stored texts that are not ours are refused, never read past their ends.
    for (const std::string &bad :
         {std::string("plain"), std::string("pbkdf2-sha256$0$00$00"),
          "pbkdf2-sha256$99999999999$" + std::string(32, '0') + "$" + std::string(64, '0'),
          "pbkdf2-sha256$10$" + std::string(31, '0') + "$" + std::string(64, '0'),
          "pbkdf2-sha256$10$" + std::string(32, 'g') + "$" + std::string(64, '0'), hash + "$extra"})
        EXPECT_FALSE(delvoran::VerifyPassword("s3cret pass", bad)) << bad;
}

TEST_F(ServicesTest, ClosingTheKeyboardEndsExactlyTheProcessItsOpeningStarted)
{
    // The "{args}" placeholder yields no argument here, so the process started is "sleep 30", as
    // the recorder confirms at the end.
    ASSERT_TRUE(port::setActionCommand(port::SystemAction::StartOnScreenKeyboard, {"sleep", "{args}", "30"}));
    // Another process of the same name, which closing must leave alone.
    port::ProcessStart other{"sleep", {"30"}, {}, {}};
    std::unique_ptr<port::Process> bystander = port::Process::start(other);
    ASSERT_TRUE(bystander);
    delvoran::OpenOnScreenKeyboard();
    const int keyboard = delvoran::OnScreenKeyboardProcessId();
    ASSERT_GT(keyboard, 0);
    delvoran::OpenOnScreenKeyboard(); // already open: no second one
    EXPECT_EQ(delvoran::OnScreenKeyboardProcessId(), keyboard);
    // Searches by name and then for the exact id, because the bystander runs under the same name.
    auto sleeping = [](int pid) {
        const std::vector<int> all = port::findProcesses("sleep");
        return std::find(all.begin(), all.end(), pid) != all.end();
    };
    EXPECT_TRUE(sleeping(keyboard));
    delvoran::CloseOnScreenKeyboard();
    EXPECT_EQ(delvoran::OnScreenKeyboardProcessId(), 0);
    // Closing may return before the process has left the process list, so the test waits up to 100
    // * 20 ms, about two seconds.
    for (int n = 0; n < 100 && sleeping(keyboard); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(sleeping(keyboard));
    EXPECT_TRUE(bystander->running());
    // Ended by the test itself, or it would run on for the rest of its 30 seconds.
    bystander->kill();

    // A recording runner starts nothing and hands back nothing to end.
    auto recorder = std::make_shared<port::RecordingActionRunner>();
    port::setActionRunner(recorder);
    // With the recorder in place no process exists, so the close that follows has nothing to end
    // and must add no command.
    delvoran::OpenOnScreenKeyboard();
    delvoran::CloseOnScreenKeyboard();
    port::setActionRunner(nullptr);
    port::clearActionCommands();
    ASSERT_EQ(recorder->commands().size(), 1u);
    EXPECT_EQ(recorder->commands()[0].argv, (std::vector<std::string>{"sleep", "30"}));
    // The keyboard is started without waiting for it to finish; waiting would block the form.
    EXPECT_EQ(recorder->commands()[0].waitMs, 0);
}

} // namespace
