/*
 * Turns two photos into a project of marker pairs in one pass, with each step stopping the run at
 * its first failure. Run parses the words and hands the request to FindPairs, which starts the
 * workspaces, loads both photos into the panes of the dual marker view, searches there and saves
 * through the document. The views and the document hold the state between these steps, so the
 * order matters: start, load, search, save. The Outcome that comes back carries one line, which
 * Run sends to standard output or to the failure stream.
 */
#include "app/BatchFindPairs.h"

#include "app/BatchOutcome.h"
#include "app/FotoweldApp.h"
#include "document/FotoweldDoc.h"
#include "platform/base/NativePath.h"
#include "views/ViewDualMarker.h"
#include "views/ViewMarker.h"


#include <cstdio>
#include <optional>

namespace {

const QString FindPairsOption = QStringLiteral("--find-pairs");

// Shows the image at `path` in `pane`; the reason when it cannot. A damaged photo fails
// too: nobody is there to see its grey part.
std::optional<QString> ShowImage(CViewMarker& pane, const QString& path, const QString& named)
{
    // The load hands back no result here; the outcome is read from the pane's own readStatus and
    // readCause afterwards.
    pane.LoadImageFile(base::NativePath(path).constData());
    switch (pane.readStatus) {
    case ImageFileRead::Status::Read:
        return std::nullopt;
    case ImageFileRead::Status::Missing:
        return QStringLiteral("missing %1 image %2").arg(named, batch::Quoted(path));
    default:
        // One arg call fills all three places in a single pass, so a %1 or %3 inside the path
        // stays as it is.
        return QStringLiteral("cannot read %1 image %2 (%3)").arg(named, batch::Quoted(path), pane.readCause);
    }
}

} // namespace

bool CBatchFindPairs::IsRequested(const QStringList& arguments)
{
    // The empty check comes first because front() on an empty list is undefined.
    return !arguments.isEmpty() && arguments.front() == FindPairsOption;
}

std::optional<CBatchFindPairs::Request> CBatchFindPairs::Parse(const QStringList& arguments)
{
    // Four words are the option and its three paths, so the indexes 1 to 3 below exist. One path
    // too few or too many gives no request.
    if (arguments.size() != 4 || !IsRequested(arguments))
        return std::nullopt;
    return Request{arguments[1], arguments[2], arguments[3]};
}

int CBatchFindPairs::Run(CFotoweldApp& application, const QStringList& arguments, int outcomeStream)
{
    const std::optional<Request> request = Parse(arguments);
    if (!request) {
        // A malformed command line ends here with exit code 2, before the application is touched.
        batch::PrintFailure(outcomeStream, QStringLiteral("usage: fotoweld --find-pairs PRIMARY SECONDARY PROJECT"));
        return batch::ExitUsage;
    }
    const Outcome outcome = FindPairs(application, *request);
    if (!outcome.written) {
        batch::PrintFailure(outcomeStream, outcome.line);
        return batch::ExitFailed;
    }
    std::printf("%s\n", base::NativePath(outcome.line).constData());
    return 0;
}

CBatchFindPairs::Outcome CBatchFindPairs::FindPairs(CFotoweldApp& application, const Request& request)
{
    // This has to succeed before the view and the document below are dereferenced, since starting
    // the workspaces creates them.
    if (const std::optional<QString> failure = batch::StartUnattended(application))
        return {false, *failure};
    CViewDualMarker& dualMarker = *application.pViewDualMarker;
    const QString primary = base::AbsolutePath(request.primary);
    const QString secondary = base::AbsolutePath(request.secondary);
    // The secondary is decoded on a thread of its own while the primary is.
    dualMarker.rightPane->ReadImageFileAhead(base::NativePath(secondary).toStdString());
    if (const std::optional<QString> problem = ShowImage(*dualMarker.leftPane, primary, QStringLiteral("primary")))
        return {false, *problem};
    if (const std::optional<QString> problem = ShowImage(*dualMarker.rightPane, secondary, QStringLiteral("secondary")))
        return {false, *problem};
    const PairSearchFailure failure = dualMarker.FindPairs();
    if (failure != PairSearchFailure::None)
        return {false, QStringLiteral("no pairs found: %1").arg(QString::fromLatin1(PairSearchFailureText(failure)))};
    CFotoweldDoc& document = *application.GetDocument();
    // The document writes what the views hold now, so saving follows the search; a failed search
    // has already returned and leaves the project path unwritten.
    if (!document.OnSaveDocument(request.project))
        return {false, QStringLiteral("cannot write %1: %2").arg(batch::Quoted(request.project), document.GetSaveFailure())};
    const std::optional<PairErrors>& errors = dualMarker.CurrentPairErrors();
    // Without pair errors the misalignment is printed as 0.00. The path is filled in last, so a
    // percent sign in it is not taken for a later placeholder.
    return {true, QStringLiteral("%1 pairs, expected misalignment %2 px, written to %3")
                      .arg(dualMarker.GetMarkerPairs().primary.size())
                      .arg(errors ? double(errors->expectedMisalignment) : 0.0, 0, 'f', 2)
                      .arg(batch::Quoted(request.project))};
}
