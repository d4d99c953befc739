// Writes the manual page from its template: @FOTOWELD_VERSION@ becomes the version and
// @FOTOWELD_OPTIONS@ the options of the command line, from the same table as --help.

#include "app/CommandLineOptions.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT VERSION\n", argv[0]);
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    QString page = QString::fromUtf8(source.readAll());
    page.replace(QStringLiteral("@FOTOWELD_VERSION@"), QString::fromLocal8Bit(argv[3]));
    page.replace(QStringLiteral("@FOTOWELD_OPTIONS@\n"), CCommandLineOptions::ManualPageOptions());
    QFile target(QString::fromLocal8Bit(argv[2]));
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(page.toUtf8()) < 0 || !target.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
