// The built program in a real tray, as a user meets it: an X server of its own with a window manager and a tray
// panel, the pointer and the mouse buttons moved as a user moves them.

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings/settings_file.h"
#include "foundation/zel_systempassword.h"
#include "tests/programs/program_process.h"
#include "tests/programs/program_state.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::ReadWholeFile;

struct Rect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

class FenwixInTheTray : public ::testing::Test {
protected:
    void SetUp() override {
        // The X server tells its display number on the descriptor that -displayfd names: its output.
        xvfb_ = std::make_unique<test::ProgramProcess>(
            "/usr/bin/Xvfb",
            std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
            std::map<std::string, std::string>{}, dir_ / "xvfb.out");
        // Its warnings share that output, for example about a display that another server took first.
        std::string number;
        ASSERT_TRUE(test::WaitUntil([&] {
            std::istringstream lines(ReadWholeFile(dir_ / "xvfb.out"));
            for (std::string line; std::getline(lines, line) && lines.good();) {
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) number = line;
            }
            return !number.empty();
        }));
        display_ = ":" + number;
        windowManager_ = Start("/usr/bin/openbox", {});
        panel_ = Start("/usr/bin/trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                                           "24", "--SetDockType", "true", "--SetPartialStrut", "true"});

        // Every connection field filled and no activation at start: the program goes straight to the tray.
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        place_.DataDir = dir_ / "data" / "VOLANDRIX";
        fs::create_directories(place_.DataDir);
        std::ofstream(dir_ / "Deployment.ini") << "[Deployment]\nSystemPassword=TraySystemKey\n";
        SetSystemPassword("TraySystemKey");
        TSettings settings;
        settings.InitialSetup = false;
        settings.AutoActivate = false;
        settings.Database.Password = "unused";
        settings.Connection.Host = "groupware.invalid";
        settings.Connection.Username = "sync";
        settings.Connection.Password = "unused";
        SaveSettings(settings, place_);
        std::ofstream(dir_ / "lsan.supp") << "leak:libdbus-1.so\n";
    }

    std::unique_ptr<test::ProgramProcess> Start(const fs::path& program, const std::vector<std::string>& arguments) {
        auto environment = test::PrivateProgramEnvironment(dir_.path());
        environment["DISPLAY"] = display_;
        environment["QT_QPA_PLATFORM"] = "xcb";
        return std::make_unique<test::ProgramProcess>(program, arguments, environment,
                                                      dir_ / (program.filename().string() + ".out"));
    }

    // What an X tool prints; empty when it fails.
    std::string X(const std::vector<std::string>& arguments) {
        const fs::path output = dir_ / "x.out";
        fs::remove(output);
        test::ProgramProcess tool("/usr/bin/xdotool", arguments, {{"DISPLAY", display_}}, output);
        if (!tool.WaitForExit(30s) || tool.ExitCode() != 0) return {};
        return ReadWholeFile(output);
    }

    Rect Geometry(const std::string& window) {
        std::istringstream shell(X({"getwindowgeometry", "--shell", window}));
        Rect rect;
        for (std::string line; std::getline(shell, line);) {
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            const std::string name = line.substr(0, equals);
            const int value = std::atoi(line.c_str() + equals + 1);
            if (name == "X") rect.X = value;
            if (name == "Y") rect.Y = value;
            if (name == "WIDTH") rect.Width = value;
            if (name == "HEIGHT") rect.Height = value;
        }
        return rect;
    }

    // The tray icon: the program's 22 by 22 window inside the panel.
    bool FindIcon(Rect& icon) {
        std::istringstream windows(X({"search", "--classname", "Fenwix"}));
        for (std::string id; windows >> id;) {
            const Rect rect = Geometry(id);
            if (rect.Width > 1 && rect.Width <= 48 && rect.Height > 1 && rect.Height <= 48 && rect.Y > 600) {
                icon = rect;
                return true;
            }
        }
        return false;
    }

    int VisibleWindows() {
        std::istringstream windows(X({"search", "--onlyvisible", "--classname", "Fenwix"}));
        int count = 0;
        for (std::string id; windows >> id;) ++count;
        return count;
    }

    bool StatusShown() { return !X({"search", "--onlyvisible", "--name", "KRV Fenwix Status"}).empty(); }

    // The program's shown window with this title; the tray icon does not count. Empty when there is none.
    std::string ShownWindow(const std::string& title) {
        std::istringstream windows(X({"search", "--onlyvisible", "--name", "^" + title + "$"}));
        for (std::string id; windows >> id;) {
            if (Geometry(id).Width > 48) return id;
        }
        return {};
    }
    bool WindowShown(const std::string& title) { return !ShownWindow(title).empty(); }

    // The settings as the test wants them at the start.
    void Store(const std::function<void(TSettings&)>& change) {
        TSettings settings = LoadSettings(place_).Settings;
        change(settings);
        SaveSettings(settings, place_);
    }

    // The system asks the program to end while the window of that title is open: it ends in order.
    void ExpectAnOrderlyEndWhileShown(test::ProgramProcess& fenwix, const std::string& title) {
        ASSERT_TRUE(test::WaitUntil([&] { return WindowShown(title); })) << ReadWholeFile(dir_ / "Fenwix.out");
        fenwix.Signal(SIGTERM);
        ASSERT_TRUE(fenwix.WaitForExit(60s)) << test::ProgramLog(place_.DataDir);
        EXPECT_EQ(fenwix.ExitCode(), 0) << ReadWholeFile(dir_ / "Fenwix.out");
    }

    test::TempDir dir_;
    std::string display_;
    TSettingsPlace place_;
    std::unique_ptr<test::ProgramProcess> xvfb_;
    std::unique_ptr<test::ProgramProcess> windowManager_;
    std::unique_ptr<test::ProgramProcess> panel_;
};

TEST_F(FenwixInTheTray, HoveringFadesTheStatusInAndOutAndTheMenuEndsTheProgram) {
    auto fenwix = Start(FENWIX_PROGRAM, {});
    Rect icon;
    ASSERT_TRUE(test::WaitUntil([&] { return FindIcon(icon); })) << ReadWholeFile(dir_ / "Fenwix.out");
    EXPECT_FALSE(StatusShown());

    const std::string x = std::to_string(icon.X + icon.Width / 2);
    const std::string y = std::to_string(icon.Y + icon.Height / 2);
    X({"mousemove", x, y});
    EXPECT_TRUE(test::WaitUntil([&] { return StatusShown(); }));
    X({"mousemove", "100", "100"});
    EXPECT_TRUE(test::WaitUntil([&] { return !StatusShown(); }));

    // A right click opens the menu; its last entry, "Beenden", ends the program in order.
    X({"mousemove", x, y});
    ASSERT_TRUE(test::WaitUntil([&] { return StatusShown(); }));
    const int before = VisibleWindows();
    X({"click", "3"});
    // The status window goes as the menu comes: as many windows are shown, but not the status.
    ASSERT_TRUE(test::WaitUntil([&] { return !StatusShown() && VisibleWindows() >= before; }));
    X({"key", "Up", "key", "Return"});
    ASSERT_TRUE(fenwix->WaitForExit(60s));
    EXPECT_EQ(fenwix->ExitCode(), 0);
    const std::string log = test::ProgramLog(place_.DataDir);
    EXPECT_NE(log.find("Exit chosen from the tray menu"), std::string::npos) << log;
}

// The end of the session while each kind of window or message is open, the start-up failures among them.
TEST_F(FenwixInTheTray, EndsInOrderWhileTheSettingsWindowIsOpenAtTheStart) {
    Store([](TSettings& settings) { settings.Connection.Host.clear(); });
    auto fenwix = Start(FENWIX_PROGRAM, {});
    ExpectAnOrderlyEndWhileShown(*fenwix, "Einstellungen für KRV-Fenwix");
    const std::string log = test::ProgramLog(place_.DataDir);
    EXPECT_EQ(test::CountOf(log, "KRV-Fenwix stopped"), 1U) << log;
}

TEST_F(FenwixInTheTray, EndsInOrderWhileTheInitialSetUpIsOpen) {
    fs::remove(SettingsFileName(place_.DataDir));
    auto fenwix = Start(FENWIX_PROGRAM, {});
    ExpectAnOrderlyEndWhileShown(*fenwix, "Ersteinrichtung KRV-Fenwix");
}

TEST_F(FenwixInTheTray, EndsInOrderWhileTheWarningAboutAnUnreadableSettingsFileIsOpen) {
    fs::remove(SettingsFileName(place_.DataDir));
    fs::create_directory(SettingsFileName(place_.DataDir));
    auto fenwix = Start(FENWIX_PROGRAM, {});
    ExpectAnOrderlyEndWhileShown(*fenwix, "Einstellungen");
    // Ended for good: no settings window opens after the warning.
    const std::string log = test::ProgramLog(place_.DataDir);
    EXPECT_EQ(test::CountOf(log, "KRV-Fenwix stopped"), 1U) << log;
}

TEST_F(FenwixInTheTray, EndsInOrderWhileTheMessageOfAFailedStartIsOpen) {
    // Where the log's folder should be lies a file.
    std::ofstream(place_.DataDir / "Logs") << "not a folder\n";
    auto fenwix = Start(FENWIX_PROGRAM, {});
    ExpectAnOrderlyEndWhileShown(*fenwix, "KRV-Fenwix");
}

// The worst case: the message of a job is shown by the job's own handler, for which its worker waits.
TEST_F(FenwixInTheTray, EndsInOrderWhileTheMessageOfAFailedConnectionTestIsOpen) {
    const int closedPort = test::FreePort();
    Store([closedPort](TSettings& settings) {
        settings.Connection.Host.clear();
        settings.Database.Host = "127.0.0.1";
        settings.Database.Port = closedPort;
    });
    auto fenwix = Start(FENWIX_PROGRAM, {});
    const std::string settingsTitle = "Einstellungen für KRV-Fenwix";
    ASSERT_TRUE(test::WaitUntil([&] { return WindowShown(settingsTitle); })) << ReadWholeFile(dir_ / "Fenwix.out");
    // By keyboard alone: a page on, to the database connection, and its test.
    X({"windowactivate", "--sync", ShownWindow(settingsTitle)});
    X({"key", "ctrl+Tab", "alt+v"});
    ExpectAnOrderlyEndWhileShown(*fenwix, "KRV-Fenwix");
}

} // namespace
