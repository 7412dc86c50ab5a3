// The OTN application as the shared module-window fixture
// (ModuleWindowFixture.h) opens it: its window, main block and emulated
// module, and the seven builds as their plug-ins are made. Include it
// after ModuleWindowFixture.h in one source per test program.
#pragma once

#include "ModuleWindowFixture.h"

#include "emulator/otn_module.h"
#include "framework/MeasControl.h"
#include "otn/app/OtnParams.h"
#include "otn/ui/FrmMain.h"
#include "otn/ui/OtnMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>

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

// The emulated module's capture memory from now on.
inline void SetCaptureScript(const emulator::OtnCaptureScript &script)
{
    emulator::OtnScenario s = OtnModule->source->scenario();
    s.capture = script;
    OtnModule->source->setScenario(s);
}

// A capture of `type` started as the operator starts it; with `reported`
// the module's status reports it started as well.
inline bool StartCapture(otn::TForm_OTNMain &form, otn::TCaptureDataType type, bool reported)
{
    form.Otn().Parameters().SetIntValue(otn::ID_CAPTURE_TYPE, type);
    if (!form.Otn().ExecuteFunction(framework::mfCapture, framework::moStart, false, nullptr))
        return false;
    if (reported)
        form.Otn().MeasControl().ModifyState(framework::mfCapture, true);
    return true;
}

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

// The setting dialog a button of the window opens (modeless), null when
// the window opened none of that class.
template <class Dialog> Dialog *OpenSettingDialog(otn::TForm_OTNMain &form, std::int32_t buttonId)
{
    form.SettingButtonClick(form.SettingButtonIndex(buttonId));
    auto *dialog = dynamic_cast<Dialog *>(form.GetActiveDialog());
    QApplication::processEvents();
    return dialog;
}

// Runs `script` on the modal dialog of class Dialog once the next ShowModal
// has opened it; without such a dialog the test fails and the modal window
// open is cancelled.
template <class Dialog> void OnModal(std::function<void(Dialog &)> script)
{
    QTimer::singleShot(0, [script] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = dynamic_cast<Dialog *>(modal);
        if (dialog == nullptr) {
            ADD_FAILURE() << "no modal dialog of the expected class";
            if (auto *d = dynamic_cast<QDialog *>(modal))
                d->reject();
            return;
        }
        script(*dialog);
    });
}

// The text a button, edit or label shows; "?" for any other widget.
inline std::string WidgetText(QWidget *w)
{
    if (auto *b = dynamic_cast<QAbstractButton *>(w))
        return b->text().toStdString();
    if (auto *e = dynamic_cast<QLineEdit *>(w))
        return e->text().toStdString();
    if (auto *l = dynamic_cast<QLabel *>(w))
        return l->text().toStdString();
    return "?";
}

// Saves a screenshot of `w` in the test folder, checking its size and that
// it is not blank.
inline void SaveScreenshot(QWidget &w, const char *file)
{
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.size(), w.size());
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 5)
        for (int x = 0; x < shot.width(); x += 5)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3u) << file;
    EXPECT_TRUE(shot.save(QString::fromStdString((std::filesystem::current_path() / file).string())));
}

} // namespace otnwindow
