// Writes the application icon (resource 128) as a PNG file for the desktop entry.

#include "platform/framework/Resources.h"
#include "res/AppResources.h"
#include "res/Resource.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QGuiApplication application(argc, argv);
    resources::InstallAppResources(fw::Resources::Module());
    if (!fw::LoadImage(IDR_MAINFRAME).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
