#pragma once

// Everything that the program makes before and with its main window, for the window's tests in this process: a
// private home, the deployment file that FENWIX_DEPLOYMENT names (empty of keys unless the test writes some), the
// data folder, the pool, the worker manager and the languages, the data module and the window with its status window.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QString>

#include "app/settings/settings_file.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "jobbase/zel_lang.h"
#include "rpc/zel_rpcclientmanager.h"
#include "tests/support/test_support.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_status.h"

namespace test {

class MainWindowFixture : public ::testing::Test {
protected:
    MainWindowFixture();
    // The window, the status window and the data module gone, and the globals that pointed at them cleared.
    void TearDown() override;

    // The deployment file with these "Name=value" lines below its section. A deployment file that FENWIX_DEPLOYMENT
    // names but that is missing would keep the program from starting, so there always is one.
    void WriteDeployment(const std::string& keys = {}) const;
    // The data module, which reads the deployment file, and the globals that the window uses.
    void MakeData();
    // Settings stored as the window reads them at its start.
    void Store(TSettings settings) const { ::SaveSettings(settings, place_); }
    // The window and the status window as the program makes them; the data module first, when it is not there yet.
    void Open();
    // The window and the status window gone; the data module stays.
    void Close();

    template <class T>
    T* Child(const char* name) const {
        T* child = main_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    TempDir dir_;
    ScopedEnv deployment_{"FENWIX_DEPLOYMENT", (dir_ / "Deployment.ini").string()};
    PrivateHome home_{dir_.path()};
    TSettingsPlace place_;
    // Destroyed after the worker manager has waited for every worker.
    TZelRpcClientManager pool_;
    TZelSimpleThreadManager threads_;
    TZelLang lang_;
    std::unique_ptr<TZelData> data_;
    std::unique_ptr<TZelMain> main_;
    std::unique_ptr<TZelStatus> status_;
};

} // namespace test
