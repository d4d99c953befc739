#pragma once
// What the command line asks for: a new document, opening a project file, or
// printing the usage or the version and ending at once.

#include <QString>
#include <QStringList>

namespace fw {

struct CommandLineInfo {
    enum ShellCommand { FileNew, FileOpen, AppHelp, AppVersion };

    ShellCommand shellCommand = FileNew;
    QString fileName;      // FileOpen: the project to open
    QString unknownOption; // AppHelp: the option that was not understood, if any

    // `arguments` without the program name: "--help", "--version" or a file name.
    static CommandLineInfo Parse(const QStringList& arguments);
};

} // namespace fw
