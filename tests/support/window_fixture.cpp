#include "tests/support/window_fixture.h"

#include <fstream>

#include "jobbase/zel_folders.h"

namespace test {

MainWindowFixture::MainWindowFixture() {
    WriteDeployment();
    place_.DataDir = dir_ / "VOLANDRIX";
    place_.ProgramFile = dir_ / "Fenwix";
    place_.SkinsDir = GetSkinsFolder();
    std::filesystem::create_directories(place_.DataDir);
}

void MainWindowFixture::TearDown() {
    Close();
    data_.reset();
    ZelLang = nullptr;
    SimpleThreadManager = nullptr;
}

void MainWindowFixture::WriteDeployment(const std::string& keys) const {
    std::ofstream(dir_ / "Deployment.ini") << "[Deployment]\n" << keys;
}

void MainWindowFixture::MakeData() {
    SimpleThreadManager = &threads_;
    ZelLang = &lang_;
    data_ = std::make_unique<TZelData>();
}

void MainWindowFixture::Open() {
    if (!data_) MakeData();
    main_ = std::make_unique<TZelMain>(pool_, place_);
    status_ = std::make_unique<TZelStatus>();
    ZelStatus = status_.get();
}

void MainWindowFixture::Close() {
    ZelStatus = nullptr;
    status_.reset();
    main_.reset();
}

} // namespace test
