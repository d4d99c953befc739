// Writes the application icon, the logo of the resources, as PNG files of the hicolor icon
// theme: FOLDER/SIZExSIZE/apps/fotoweld.png for each size a desktop asks for. Each size is
// drawn from the vectors, so small icons stay sharp.

#include "res/Pictograms.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

const int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool WriteIcon(const QString& folder, int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        resources::DrawPictogram(painter, resources::Pictogram::Logo, QRectF(0, 0, size, size));
    }
    const QString appsFolder = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    return QDir().mkpath(appsFolder) && icon.save(appsFolder + QStringLiteral("/fotoweld.png"), "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const int size : IconSizes) {
        if (!WriteIcon(folder, size)) {
            std::fprintf(stderr, "%s: cannot write the %dx%d icon into %s\n", argv[0], size, size, argv[1]);
            return 1;
        }
    }
    return 0;
}
