#pragma once
// `fotoweld --export PROJECT OUTPUT [--blend MODE] [--blur PERCENT] [--edge PIXELS] [--seam]
// [--match-tones|--no-match-tones] [--align-locally] [--mask MASK] [--quality Q]`: the result
// of a project written without a window. The project is read by the same document code as an
// Open, the result composed as Show result does with the project's result options, each option
// given replacing the project's, MASK (an image of the primary's size) in place of its
// peephole, and written as Save result writes it, a JPEG at quality Q (95 when not given).
// Every failure is one line on standard error; a local alignment that falls back to the marker
// pairs' alone is no failure (the log says why).

#include "compose/ResultRecipe.h"
#include "controls/ResultFileOptions.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

class CFotoweldApp;

class CBatchExport {
public:

    struct Request {
        QString project;
        QString output;
        // The result options: those given replace the project's.
        std::optional<int> blurPercent;
        std::optional<bool> matchTones; // --match-tones, --no-match-tones
        std::optional<compose::BlendMode> blend;
        std::optional<int> edge;
        bool seam = false; // --seam: the soft or multiband edge passes around what moved
        // An image in place of the project's peephole (white secondary, black primary), or empty.
        QString mask;
        bool alignLocally = false; // the secondary following the scene's depth, as the check box does
        int jpegQuality = imageview::DefaultJpegQuality;
        // A project whose strokes would cost more rows of replay than this is refused, so that
        // an export ends in bounded time (StrokeReplayRows): some 11 s on two cores.
        std::uint64_t strokeRowLimit = DefaultStrokeRowLimit;
        // A project of more marker pairs is refused: the merge's fit checks every pair against
        // the fit of the others, about the square of the count (0.75 s for 1,000 pairs of
        // which 300 are wrong).
        std::size_t pairLimit = DefaultPairLimit;
    };
    static constexpr std::uint64_t DefaultStrokeRowLimit = 64'000'000;
    static constexpr std::size_t DefaultPairLimit = 1000;

    // The diagnostic lines (the controls', the graphics log's and Qt's) would add to the one
    // line of the outcome: standard error goes to /dev/null from now on (the log still
    // reaches FOTOWELD_LOG). Returns a stream that still writes to the real standard error.
    static int DivertDiagnostics();
    // Whether the command line (without the program name) asks for an export.
    static bool IsRequested(const QStringList& arguments);
    // The request, or nothing when the arguments do not form one.
    static std::optional<Request> Parse(const QStringList& arguments);

    // Runs the export on `application`, which is constructed and not yet started: 0 when
    // the result was written, otherwise an exit code after one line on `outcomeStream`.
    static int Run(CFotoweldApp& application, const QStringList& arguments, int outcomeStream);
    // The same for a parsed request; the reason it failed, or nothing.
    static std::optional<QString> Export(CFotoweldApp& application, const Request& request);
    // Reads `project` into started workspaces and merges it, as an export does, refusing more
    // than `pairLimit` pairs; why not.
    static std::optional<QString> ReadMergedProject(CFotoweldApp& application, const QString& project,
        std::size_t pairLimit = DefaultPairLimit);
    // The export on an application whose workspaces are started (Export starts them first),
    // so that one application can export many projects.
    static std::optional<QString> ExportFromStarted(CFotoweldApp& application, const Request& request);
};
