#pragma once
// Every option of the command line, in one table: --help prints it and the manual page's
// OPTIONS section is made from it, so a new option is one more row in CommandLineOptions.cpp.

#include <QString>

#include <span>

struct CommandLineOption {
    // The option with its arguments: option words start with '-', argument names are in
    // capitals, optional parts in brackets ("-h, --help", "--export PROJECT OUTPUT").
    const char* synopsis;
    // What it does, one sentence without a full stop.
    const char* description;
};

class CCommandLineOptions {
public:
    // The options in the order --help and the manual page list them.
    static std::span<const CommandLineOption> All();
    // The text of --help for the program `programName`: how to start it, every option and
    // the exit codes.
    static QString Usage(const QString& programName);
    // Every option as a roff tagged paragraph: option words in bold, argument names in
    // italics.
    static QString ManualPageOptions();
    // One synopsis in roff.
    static QString ManualPageSynopsis(const QString& synopsis);
};
