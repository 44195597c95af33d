#pragma once

#include <fstream>
#include <string>

#include "tests/support/test_support.h"
#include "ui/zel_skin.h"

namespace test {

// A skin file of the test's own, switched on for the test's lifetime and off again at its end.
class SkinFile {
public:
    explicit SkinFile(const std::string& body) { std::ofstream(dir_ / "Test.skinres", std::ios::binary) << body; }
    ~SkinFile() { TZelSkinController::Instance().SetSkinsOff(); }
    SkinFile(const SkinFile&) = delete;
    SkinFile& operator=(const SkinFile&) = delete;

    void Use(const std::string& skin) { TZelSkinController::Instance().LoadSkin(dir_ / "Test.skinres", skin); }

private:
    TempDir dir_;
};

} // namespace test
