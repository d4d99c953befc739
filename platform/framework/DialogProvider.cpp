/*
 * Holds the provider behind the framework's dialogs and routes both MessageBox functions through
 * it, a string id being loaded as text first.
 */
#include "platform/framework/DialogProvider.h"

#include "platform/framework/QtDialogProvider.h"
#include "platform/framework/Resources.h"

#include <QGuiApplication>

namespace fw {

namespace {

std::unique_ptr<DialogProvider>& CurrentProvider()
{
    // Made on first use, so an Install before any dialog still constructs the Qt provider and
    // returns it.
    static std::unique_ptr<DialogProvider> provider = std::make_unique<QtDialogProvider>();
    return provider;
}

} // namespace

DialogProvider& DialogProvider::Current()
{
    return *CurrentProvider();
}

std::unique_ptr<DialogProvider> DialogProvider::Install(std::unique_ptr<DialogProvider> provider)
{
    // After the swap the parameter owns the previous provider. Passing null would leave Current
    // nothing to dereference.
    std::swap(CurrentProvider(), provider);
    return provider;
}

int MessageBox(const QString& text, UINT type)
{
    return DialogProvider::Current().MessageBox(text, QGuiApplication::applicationDisplayName(), type);
}

int MessageBox(UINT stringId, UINT type)
{
    return MessageBox(LoadString(stringId), type);
}

} // namespace fw
