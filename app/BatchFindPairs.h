#pragma once
// `fotoweld --find-pairs PRIMARY SECONDARY PROJECT`: the marker pairs of two photos found as
// Find pairs finds them, without a window, and written as a project of the two images'
// absolute paths, the pairs and no strokes. The project is replaced only by a complete
// write. Success is one line on standard output, every failure one line on standard error.

#include <QString>
#include <QStringList>

#include <optional>

class CFotoweldApp;

class CBatchFindPairs {
public:

    struct Request {
        QString primary;
        QString secondary;
        QString project;
    };

    // Whether the command line (without the program name) asks for a pair search.
    static bool IsRequested(const QStringList& arguments);
    static std::optional<Request> Parse(const QStringList& arguments);

    // Runs the search on `application`, constructed and not yet started: 0 after the
    // project was written, otherwise an exit code after one line on `outcomeStream`.
    static int Run(CFotoweldApp& application, const QStringList& arguments, int outcomeStream);
    // The same for a parsed request: the line to print on success, or the reason it failed.
    struct Outcome {
        bool written = false;
        QString line;
    };
    static Outcome FindPairs(CFotoweldApp& application, const Request& request);
};
