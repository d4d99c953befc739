#pragma once
// A small application on the framework for the tests: a document that serializes
// a byte list, a frame with one workflow-like command and its enabling handler, a
// view that records its handlers, and an application object that starts like the
// real one (company key, four recent files, one document template).

#include "platform/framework/Application.h"
#include "platform/framework/Archive.h"
#include "platform/framework/CaptionBar.h"
#include "platform/framework/Document.h"
#include "platform/framework/DocumentTemplate.h"
#include "platform/framework/FrameWindow.h"
#include "platform/framework/Resources.h"
#include "platform/framework/RibbonBar.h"
#include "platform/framework/RibbonSlider.h"
#include "platform/framework/ScriptedDialogProvider.h"
#include "platform/framework/View.h"

#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <vector>

namespace fwtest {

constexpr UINT IDR_TEST = 128;
constexpr UINT ID_TEST_COMMAND = 32773;
constexpr UINT ID_TEST_SLIDER = 32786;
constexpr UINT ID_TEST_COLOUR = 32779;
constexpr UINT ID_TEST_CHECK = 221;
constexpr UINT ID_TEST_SECONDARY = 32772;
constexpr UINT IDR_TEST_RIBBON = 307;
constexpr UINT IDB_TEST_PROMPT = 230;

// "FotoweldFrameworkTest-<suite>-<test>" for the running test; its settings are emptied once per test.
QString SettingsName();

class TestDocument : public fw::Document {
public:
    std::vector<uint8_t> bytes;
    int failAfter = -1; // storing throws after this many bytes; -1 never
    int newDocumentCalls = 0;

    bool OnNewDocument() override
    {
        ++newDocumentCalls;
        return Document::OnNewDocument();
    }
    void DeleteContents() override { bytes.clear(); }
    void Serialize(fw::Archive& archive) override
    {
        if (archive.IsStoring()) {
            archive << uint32_t(bytes.size());
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (int(i) == failAfter) {
                    archive.Flush();
                    throw fw::ArchiveException(E_FAIL, archive.GetFileName());
                }
                archive << bytes[i];
            }
        } else {
            uint32_t count = 0;
            archive >> count;
            bytes.resize(count);
            for (uint8_t& byte : bytes)
                archive >> byte;
        }
    }
};

class TestView : public fw::View {
public:
    int initialUpdates = 0;
    void OnInitialUpdate() override { ++initialUpdates; }
};

// The frame of the test application: a ribbon, a help prompt bar and the
// commands the tests drive.
class TestFrame : public fw::FrameWindow {
public:
    bool commandEnabled = true;
    int commandRuns = 0;
    int colourCommands = 0;
    std::vector<int> sliderPositions;
    fw::RibbonBar ribbon;
    fw::CaptionBar prompt;

    TestFrame()
    {
        OnCommand(ID_TEST_COMMAND, [this] { ++commandRuns; });
        OnUpdateCommand(ID_TEST_COMMAND, [this](fw::CommandState* state) { state->Enable(commandEnabled); });
        OnCommand(ID_TEST_SECONDARY, [] {});
        OnCommand(ID_TEST_COLOUR, [this] { ++colourCommands; });
        OnCommand(ID_TEST_SLIDER, [this] { sliderPositions.push_back(ribbon.FindByID<fw::RibbonSlider>(ID_TEST_SLIDER)->GetPos()); });
        OnCommand(ID_TEST_CHECK, [this] {
            prompt.ShowWindow(prompt.IsWindowVisible() ? SW_HIDE : SW_SHOW);
            RecalcLayout();
        });
        OnUpdateCommand(ID_TEST_CHECK, [this](fw::CommandState* state) { state->SetCheck(!prompt.isHidden()); });
    }

protected:
    int OnCreate(const fw::CreateContext* context) override
    {
        if (FrameWindow::OnCreate(context) == -1)
            return -1;
        ribbon.Create(this);
        ribbon.LoadFromResource(IDR_TEST_RIBBON);
        if (!prompt.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, this, ID_TEST_CHECK))
            return -1;
        prompt.SetBitmap(IDB_TEST_PROMPT, RGB(255, 255, 255));
        prompt.SetText("Select the primary (left) and secondary (right) images to load ...");
        return 0;
    }
};

class TestApp : public fw::Application {
public:
    // Each test names its own settings (by the running test's name), so tests
    // that run at the same time in other processes never share a settings file.
    explicit TestApp(QStringList arguments = {})
        : Application(SettingsName())
    {
        SetCommandLine(arguments);
    }

    bool InitInstance() override
    {
        Application::InitInstance();
        SetRegistryKey(QStringLiteral("Quillfield"));
        LoadStdProfileSettings(4);
        AddDocTemplate(std::make_unique<fw::DocumentTemplate>(IDR_TEST, fw::RuntimeClass::Of<TestDocument>(),
            fw::RuntimeClass::Of<TestFrame>(), fw::RuntimeClass::Of<TestView>()));
        fw::CommandLineInfo info;
        ParseCommandLine(info);
        return ProcessShellCommand(info);
    }

    TestFrame* Frame() const { return static_cast<TestFrame*>(GetMainWnd()); }
    TestDocument* Doc() const { return static_cast<TestDocument*>(GetDocTemplate()->GetDocument()); }
};

// The resources of the test application.
void InstallTestResources();

// Installs a scripted dialog provider for the lifetime of the object.
class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    fw::ScriptedDialogProvider& operator*() { return *provider; }
    fw::ScriptedDialogProvider* operator->() { return provider; }

private:
    fw::ScriptedDialogProvider* provider;
    std::unique_ptr<fw::DialogProvider> previous;
};

} // namespace fwtest
