// The OTN application as the shared module-window fixture
// (ModuleWindowFixture.h) opens it: its window, main block and emulated
// module, and the seven builds as their plug-ins are made. Include it
// after ModuleWindowFixture.h in one source per test program.
#pragma once

#include "ModuleWindowFixture.h"

#include "emulator/otn_module.h"
#include "otn/ui/FrmMain.h"
#include "otn/ui/OtnMain.h"

#include <QApplication>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace otnwindow
{

inline std::unique_ptr<moduletest::TModuleOf<emulator::OtnModule>> OtnModule;

struct TOtnApp {
    using Window = otn::TForm_OTNMain;
    using Source = emulator::OtnModule;
    static constexpr const char *kPersonality = "OTN";
    static constexpr moduletest::TBuild kDefault{0x602, "ODU4 PRBS", 1, "OT4"};
    static void Create(std::uint32_t id, const char *title, std::int32_t mode, const char *ext)
    {
        otn::CreateOtnApplication(id, title, mode, ext);
    }
    static std::unique_ptr<moduletest::TModuleOf<Source>> &Module() { return OtnModule; }
    static std::shared_ptr<Source> AddEmulated(emulator::UnitLinkUnit &unit, std::uint32_t slot, std::int32_t)
    {
        return emulator::AddOtnModule(unit, slot, true);
    }
    static std::string ApplicationName(std::uint32_t slot) { return emulator::OtnApplicationName(slot); }
};

// A program folder and a home of the test's own while it lives: the
// program's "Tmp" folder and the user-data "Log" folder exist in them.
struct TOwnFolders {
    TOwnFolders()
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "otn_window_folders_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        Dir = pattern;
        fs::create_directories(Dir / "Tmp");
        fs::create_directories(LogDir());
        if (const char *home = std::getenv("HOME"))
            FSavedHome = home;
        ::setenv("ORVELIN_PROGRAM_DIR", Dir.c_str(), 1);
        ::setenv("HOME", Dir.c_str(), 1);
    }
    ~TOwnFolders()
    {
        ::unsetenv("ORVELIN_PROGRAM_DIR");
        if (FSavedHome)
            ::setenv("HOME", FSavedHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    TOwnFolders(const TOwnFolders &) = delete;
    TOwnFolders &operator=(const TOwnFolders &) = delete;
    std::filesystem::path LogDir() const
    {
        return Dir / "Documents" / "Velmora" / "Orvelin" / "UserData" / "Log";
    }

    std::filesystem::path Dir;

  private:
    std::optional<std::string> FSavedHome;
};

// Clicks `button` and runs `script` on the modal dialog it opens; the
// script's dialog is null (and the test fails) when none of that class opened.
template <class Dialog> void WithModal(QWidget &button, const std::function<void(Dialog &)> &script)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *d = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ran = true;
        script(*d);
    });
    ui_test::Click(button);
    EXPECT_TRUE(ran);
}

// The seven builds, as their plug-ins are made.
constexpr moduletest::TBuild kQuillan{0x602, "ODU4 PRBS", 1, "OT4"};
constexpr moduletest::TBuild kFennick{0x602, "ODU4 100GbE", 10, "OT4_E"};
constexpr moduletest::TBuild kDrabwell{0x602, "ODTU4.1 ODU0 GbE", 13, "OT4_0_E"};
constexpr moduletest::TBuild kHollisk{0x602, "ODTU4.8 ODU2e 10GbE", 11, "OT4_2E_E"};
constexpr moduletest::TBuild kGarvenot{0x602, "ODTU4.8 ODU2e PRBS", 12, "OT4_2E"};
constexpr moduletest::TBuild kPellimor{0x602, "ODTU4.1 ODU0 PRBS", 14, "OT4_0"};
constexpr moduletest::TBuild kWistrel{0x602, "ODU3 PRBS", 6, "OT3"};

} // namespace otnwindow
