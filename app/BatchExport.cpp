#include "app/BatchExport.h"

#include "app/BatchOutcome.h"
#include "app/FotoweldApp.h"
#include "document/FotoweldDoc.h"
#include "platform/framework/ScriptedDialogProvider.h"
#include "platform/base/NativePath.h"
#include "views/ViewCrossfade.h"
#include "views/ViewDualMarker.h"


#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString ExportOption = QStringLiteral("--export");
const QString BlurOption = QStringLiteral("--blur");
const QString MatchTonesOption = QStringLiteral("--match-tones");
const QString AlignLocallyOption = QStringLiteral("--align-locally");
const QString QualityOption = QStringLiteral("--quality");

std::optional<int> ParseWithin(const QString& text, int lowest, int highest)
{
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    if (!isNumber || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// A damaged photo fails the export too: nobody is there to see the grey part.
QString ImageProblemText(const CFotoweldDoc::ImageProblem& problem, const QString& project)
{
    const QString image = batch::Quoted(base::PathFromNative(QByteArray::fromStdString(problem.path)));
    if (problem.status == ImageFileRead::Status::Missing)
        return QStringLiteral("missing image %1 named by %2").arg(image, batch::Quoted(project));
    return QStringLiteral("cannot read image %1 named by %2 (%3)").arg(image, batch::Quoted(project), problem.cause);
}

QString Millions(std::uint64_t count)
{
    return QString::number(double(count) / 1e6, 'f', 1);
}

std::optional<QString> StrokeCostProblem(const CImageViewCrossfade& control, const CBatchExport::Request& request)
{
    const std::uint64_t rows = StrokeReplayRows(
        control.GetStrokes(), float(control.GetImageWidth()), float(control.GetImageHeight()));
    if (rows <= request.strokeRowLimit)
        return std::nullopt;
    return QStringLiteral("too many strokes: the %1 strokes of %2 would draw %3 million rows of pixels, more than the "
                          "%4 million an export draws")
        .arg(control.GetStrokes().size())
        .arg(batch::Quoted(request.project), Millions(rows), Millions(request.strokeRowLimit));
}

// A project saved before both photos were chosen names no file for one of them.
std::optional<QString> UnnamedPhotoText(const CFotoweldApp& application, const QString& project)
{
    const QStringList photos = application.pViewDualMarker->PhotoPaths();
    const char* const named[] = {"primary", "secondary"};
    for (qsizetype i = 0; i < photos.size(); ++i) {
        if (photos[i].isEmpty())
            return QStringLiteral("cannot read the %1 image named by %2 (empty path)").arg(named[i], batch::Quoted(project));
    }
    return std::nullopt;
}

} // namespace

int CBatchExport::DivertDiagnostics()
{
    const int outcome = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (outcome < 0 || nowhere < 0)
        return STDERR_FILENO;
    dup2(nowhere, STDERR_FILENO);
    close(nowhere);
    return outcome;
}

bool CBatchExport::IsRequested(const QStringList& arguments)
{
    return !arguments.isEmpty() && arguments.front() == ExportOption;
}

std::optional<CBatchExport::Request> CBatchExport::Parse(const QStringList& arguments)
{
    if (arguments.size() < 3 || !IsRequested(arguments))
        return std::nullopt;
    Request request{arguments[1], arguments[2]};
    bool blurGiven = false;
    bool qualityGiven = false;
    // The options follow PROJECT and OUTPUT in any order, each at most once.
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        if (arguments[i] == BlurOption && !blurGiven && i + 1 < arguments.size()) {
            const std::optional<int> percent = ParseWithin(arguments[++i], 0, 100);
            if (!percent)
                return std::nullopt;
            request.blurPercent = *percent;
            blurGiven = true;
        } else if (arguments[i] == QualityOption && !qualityGiven && i + 1 < arguments.size()) {
            const std::optional<int> quality =
                ParseWithin(arguments[++i], imageview::MinJpegQuality, imageview::MaxJpegQuality);
            if (!quality)
                return std::nullopt;
            request.jpegQuality = *quality;
            qualityGiven = true;
        } else if (arguments[i] == MatchTonesOption && !request.matchTones) {
            request.matchTones = true;
        } else if (arguments[i] == AlignLocallyOption && !request.alignLocally) {
            request.alignLocally = true;
        } else {
            return std::nullopt;
        }
    }
    return request;
}

int CBatchExport::Run(CFotoweldApp& application, const QStringList& arguments, int outcomeStream)
{
    const std::optional<Request> request = Parse(arguments);
    if (!request) {
        batch::PrintFailure(outcomeStream,
            QStringLiteral(
                "usage: fotoweld --export PROJECT OUTPUT [--blur PERCENT] [--match-tones] [--align-locally] "
                "[--quality Q], PERCENT from 0 to 100, Q from 1 to 100"));
        return batch::ExitUsage;
    }
    if (const std::optional<QString> failure = Export(application, *request)) {
        batch::PrintFailure(outcomeStream, *failure);
        return batch::ExitFailed;
    }
    return 0;
}

std::optional<QString> CBatchExport::Export(CFotoweldApp& application, const Request& request)
{
    // Nobody is there to answer: a question is answered as if cancelled.
    fw::DialogProvider::Install(std::make_unique<fw::ScriptedDialogProvider>());
    if (!application.StartWorkspaces())
        return QStringLiteral("cannot start the workspaces");
    return ExportFromStarted(application, request);
}

std::optional<QString> CBatchExport::ReadMergedProject(CFotoweldApp& application, const QString& project,
    std::size_t pairLimit)
{
    CFotoweldDoc& document = *application.GetDocument();
    document.LimitMergePairs(pairLimit);
    if (const std::optional<QString> failure = document.ReadProject(project))
        return QStringLiteral("unreadable project %1: %2").arg(batch::Quoted(project), *failure);
    if (const std::optional<QString> unnamed = UnnamedPhotoText(application, project))
        return unnamed;
    if (!document.GetImageProblems().empty())
        return ImageProblemText(document.GetImageProblems().front(), project);
    const std::size_t pairs = application.pViewDualMarker->leftPane->markerControl.GetMarkers().size();
    if (pairs > pairLimit)
        return QStringLiteral("too many pairs: %1 has %2 marker pairs, more than the %3 an export merges")
            .arg(batch::Quoted(project))
            .arg(pairs)
            .arg(pairLimit);
    if (!application.pViewCrossfade->crossfadeControl.HasImage())
        return QStringLiteral("no merge possible: %1 needs both images and at least 4 equal marker pairs that align")
            .arg(batch::Quoted(project));
    return std::nullopt;
}

std::optional<QString> CBatchExport::ExportFromStarted(CFotoweldApp& application, const Request& request)
{
    // Set before the project is read, so the merge is shown as the export asks, whatever the
    // window's check box was left at.
    application.SetMatchTones(request.matchTones);
    // Off while the project is read: the merge is aligned locally once, for the result.
    application.resultRecipe.localAlignment = false;
    application.KeepControlsOffScreen();
    if (const std::optional<QString> failure = ReadMergedProject(application, request.project, request.pairLimit))
        return failure;
    CViewCrossfade& crossfade = *application.pViewCrossfade;
    if (!crossfade.crossfadeControl.HasStrokes())
        return QStringLiteral("no strokes: %1 has no painted peephole").arg(batch::Quoted(request.project));
    if (const std::optional<QString> tooMany = StrokeCostProblem(crossfade.crossfadeControl, request))
        return tooMany;
    application.resultRecipe.blurPercent = request.blurPercent;
    application.resultRecipe.localAlignment = request.alignLocally;
    application.ComposeResult();
    HRESULT failure = S_OK;
    if (!application.SaveResult(request.output, request.jpegQuality, &failure))
        return QStringLiteral("cannot write %1 (%2)").arg(batch::Quoted(request.output), CImageViewBase::SaveFailureText(failure));
    return std::nullopt;
}
