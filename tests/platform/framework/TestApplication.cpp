#include "tests/platform/framework/TestApplication.h"

#include <QFile>

namespace fwtest {

void InstallTestResources()
{
    fw::Resources& resources = fw::Resources::Module();
    resources.strings.Add(IDR_TEST, "Test\n\nTest\nTest Files (*.fwtest)\n.fwtest\nTest.Document\nTest.Document");
    resources.strings.Add(ID_TEST_COMMAND, "Run the test command\nTest command");
    resources.strings.Add(ID_TEST_SLIDER, "");
    resources.strings.Add(ID_FILE_NEW, "Create a new document\nNew");
    resources.accelerators[IDR_TEST] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_M), ID_TEST_COMMAND},
    };
}

ScriptedDialogs::ScriptedDialogs()
{
    auto scripted = std::make_unique<fw::ScriptedDialogProvider>();
    provider = scripted.get();
    previous = fw::DialogProvider::Install(std::move(scripted));
}

ScriptedDialogs::~ScriptedDialogs()
{
    fw::DialogProvider::Install(std::move(previous));
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace fwtest
