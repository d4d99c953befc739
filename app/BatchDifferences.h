#pragma once
// `fotoweld --differences PROJECT MASK`: the regions where the project's aligned photos differ
// (Find differences), written as a white-on-black mask of the primary's size for scripts, to
// be given to `--export --mask`. The project is read and merged as an export does; every
// failure is one line on standard error.

#include <QString>
#include <QStringList>

#include <optional>

class CFotoweldApp;

class CBatchDifferences {
public:
    struct Request {
        QString project;
        QString mask;
    };

    // Whether the command line (without the program name) asks for the differences.
    static bool IsRequested(const QStringList& arguments);
    static std::optional<Request> Parse(const QStringList& arguments);

    // Runs on `application`, constructed and not yet started: 0 once the mask was written,
    // otherwise an exit code after one line on `outcomeStream`.
    static int Run(CFotoweldApp& application, const QStringList& arguments, int outcomeStream);
    // The same for a parsed request; the reason it failed, or nothing.
    static std::optional<QString> WriteDifferences(CFotoweldApp& application, const Request& request);
};
