#pragma once
// A test application started with fresh settings, its resources and scripted dialogs.

#include "tests/platform/framework/TestApplication.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>

#include <memory>

namespace fwtest {

class TestAppFixture : public testing::Test {
protected:
    void SetUp() override
    {
        QSettings(QStringLiteral("Quillfield"), SettingsName()).clear();
        InstallTestResources();
        StartApp();
    }

    void StartApp(QStringList arguments = {})
    {
        app = std::make_unique<TestApp>(arguments);
        ASSERT_TRUE(app->InitInstance());
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<TestApp> app;
};

} // namespace fwtest
