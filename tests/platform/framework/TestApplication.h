#pragma once
// A small application on the framework for the tests: a document that serializes
// a byte list, a frame with one workflow-like command and its enabling handler, a
// view that records its handlers, and an application object that starts like the
// real one (company key, four recent files, one document template).

#include "platform/framework/Application.h"
#include "platform/framework/Archive.h"
#include "platform/framework/Document.h"
#include "platform/framework/DocumentTemplate.h"
#include "platform/framework/FrameWindow.h"
#include "platform/framework/Resources.h"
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

class TestFrame : public fw::FrameWindow {
public:
    bool commandEnabled = true;
    int commandRuns = 0;

    TestFrame()
    {
        OnCommand(ID_TEST_COMMAND, [this] { ++commandRuns; });
        OnUpdateCommand(ID_TEST_COMMAND, [this](fw::CommandState* state) { state->Enable(commandEnabled); });
    }
};

class TestApp : public fw::Application {
public:
    explicit TestApp(QStringList arguments = {})
        : Application(QStringLiteral("FotoweldFrameworkTest"))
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

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);

} // namespace fwtest
