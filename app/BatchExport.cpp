/*
 * Exports a merged project from the command line without a user. Run parses the arguments, Export
 * starts the application, and ExportFromStarted reads the project, settles the mask or strokes,
 * applies the given options, composes and saves. Every step reports failure as text that travels
 * back to Run, which prints it and picks the exit code. The state lives in the application's
 * document, views and result recipe, so the steps must keep their order: options applied before
 * the project is read would not be laid over its values.
 */
#include "app/BatchExport.h"

#include "app/BatchOutcome.h"
#include "app/FotoweldApp.h"
#include "document/FotoweldDoc.h"
#include "platform/base/NativePath.h"
#include "views/ViewCrossfade.h"
#include "views/PeepholeImage.h"
#include "views/ViewDualMarker.h"


#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString ExportOption = QStringLiteral("--export");
const QString BlurOption = QStringLiteral("--blur");
const QString MatchTonesOption = QStringLiteral("--match-tones");
const QString AlignLocallyOption = QStringLiteral("--align-locally");
const QString NoMatchTonesOption = QStringLiteral("--no-match-tones");
const QString BlendOption = QStringLiteral("--blend");
const QString EdgeOption = QStringLiteral("--edge");
const QString MaskOption = QStringLiteral("--mask");
const QString SeamOption = QStringLiteral("--seam");
const QString QualityOption = QStringLiteral("--quality");

// Both bounds are included. Text that is not a whole number, such as "12px" or an empty string,
// gives nothing instead of the 0 toInt returns for it.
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

// One decimal: 2,500,000 becomes "2.5".
QString Millions(std::uint64_t count)
{
    return QString::number(double(count) / 1e6, 'f', 1);
}

// The cost is worked out from the strokes and the image size alone, so an excessive project is
// refused before the result is composed. A count equal to the limit still passes.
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
    // Indexed like PhotoPaths, which must therefore give the primary first and no more than two
    // paths.
    const char* const named[] = {"primary", "secondary"};
    for (qsizetype i = 0; i < photos.size(); ++i) {
        if (photos[i].isEmpty())
            return QStringLiteral("cannot read the %1 image named by %2 (empty path)").arg(named[i], batch::Quoted(project));
    }
    return std::nullopt;
}

// The options the command line gives replace the project's.
void ApplyGivenOptions(const CBatchExport::Request& request, compose::ResultRecipe& recipe)
{
    // An option left out is empty, while a given 0 is a value: `--blur 0` replaces a project's 30
    // with 0.
    recipe.blurPercent = request.blurPercent.value_or(recipe.blurPercent);
    recipe.matchTones = request.matchTones.value_or(recipe.matchTones);
    recipe.mode = request.blend.value_or(recipe.mode);
    recipe.edge = request.edge.value_or(recipe.edge);
    // Local alignment and the seam can only be switched on here; a project that has them keeps
    // them, as no option turns them off.
    recipe.localAlignment = recipe.localAlignment || request.alignLocally;
    recipe.seam = recipe.seam || request.seam;
}

} // namespace

// Returns a descriptor for the outcome line and points standard error itself at /dev/null, so that
// messages libraries write there do not mix with it. The copy has to be made before dup2 replaces
// the stream. If either descriptor cannot be had, standard error stays as it is and serves for the
// outcome too.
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
    // Kept apart from request.jpegQuality, which always holds a number and so could not show
    // whether --quality was given before.
    std::optional<int> quality;
    // The options follow PROJECT and OUTPUT in any order, each at most once.
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        const bool valued = i + 1 < arguments.size();
        // An option with a value parsed by `parse` into `target`, which must still be empty.
        const auto take = [&](auto& target, auto parse) {
            // Refuses a repeated option and one that ends the command line. Otherwise the value is
            // consumed by moving `i` on, so the loop continues at the next option. Success means
            // that `target` holds something, not that it is nonzero, so `--blur 0` is accepted.
            if (target || !valued)
                return false;
            target = parse(arguments[++i]);
            return bool(target);
        };
        bool taken = false;
        // The flags set their field directly. Both tone options share one field, so giving the two
        // together fails; bool() there asks whether the field is set, which holds for
        // --no-match-tones as well. An empty MASK is refused because an empty path stands for no
        // mask.
        if (option == BlurOption)
            taken = take(request.blurPercent, [](const QString& text) { return ParseWithin(text, 0, 100); });
        else if (option == EdgeOption)
            taken = take(request.edge, [](const QString& text) { return ParseWithin(text, 0, compose::LargestEdge); });
        else if (option == QualityOption)
            taken = take(quality, [](const QString& text) {
                return ParseWithin(text, imageview::MinJpegQuality, imageview::MaxJpegQuality);
            });
        else if (option == BlendOption)
            taken = take(request.blend, [](const QString& text) { return compose::BlendModeFromName(text.toStdString()); });
        else if (option == MaskOption && request.mask.isEmpty() && valued)
            taken = !(request.mask = arguments[++i]).isEmpty();
        else if ((option == MatchTonesOption || option == NoMatchTonesOption) && !request.matchTones)
            taken = bool(request.matchTones = option == MatchTonesOption);
        else if (option == SeamOption && !request.seam)
            taken = request.seam = true;
        else if (option == AlignLocallyOption && !request.alignLocally)
            taken = request.alignLocally = true;
        // Unknown, repeated, valueless and out-of-range options all end here, and one of them
        // rejects the whole command line.
        if (!taken)
            return std::nullopt;
    }
    if (quality)
        request.jpegQuality = *quality;
    return request;
}

int CBatchExport::Run(CFotoweldApp& application, const QStringList& arguments, int outcomeStream)
{
    const std::optional<Request> request = Parse(arguments);
    if (!request) {
        batch::PrintFailure(outcomeStream,
            QStringLiteral(
                "usage: fotoweld --export PROJECT OUTPUT [--blend feather|soft|multiband|gradient] [--blur PERCENT] "
                "[--edge PIXELS] [--seam] [--match-tones|--no-match-tones] [--align-locally] [--mask MASK] [--quality Q], "
                "PERCENT from 0 to 100, PIXELS from 0 to 1000, Q from 1 to 100"));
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
    if (std::optional<QString> failure = batch::StartUnattended(application))
        return failure;
    return ExportFromStarted(application, request);
}

// The checks run from the most specific cause to the most general, so the user reads why there is
// no merge and not merely that there is none.
std::optional<QString> CBatchExport::ReadMergedProject(CFotoweldApp& application, const QString& project,
    std::size_t pairLimit)
{
    CFotoweldDoc& document = *application.GetDocument();
    // Set before the project is read, so that the limit already holds for any merge the reading
    // brings about.
    document.LimitMergePairs(pairLimit);
    if (const std::optional<QString> failure = document.ReadProject(project))
        return QStringLiteral("unreadable project %1: %2").arg(batch::Quoted(project), *failure);
    if (const std::optional<QString> unnamed = UnnamedPhotoText(application, project))
        return unnamed;
    if (!document.GetImageProblems().empty())
        return ImageProblemText(document.GetImageProblems().front(), project);
    // Tested ahead of the missing merge below, so a project over the limit is reported as having
    // too many pairs.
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
    application.KeepControlsOffScreen();
    if (const std::optional<QString> failure = ReadMergedProject(application, request.project, request.pairLimit))
        return failure;
    CViewCrossfade& crossfade = *application.pViewCrossfade;
    // A given mask takes the place of the project's strokes: they are cleared before it becomes
    // the base. It is read for the size of the primary photo, which is known only once the project
    // has been read.
    if (!request.mask.isEmpty()) {
        const PeepholeImageRead mask = ReadPeepholeImage(request.mask, application.pViewDualMarker->primaryCopy.size());
        if (mask.mask.empty())
            return mask.failure;
        crossfade.SetStrokes({});
        crossfade.crossfadeControl.SetBaseMask(mask.mask);
    }
    if (!crossfade.crossfadeControl.HasPeephole())
        return QStringLiteral("no strokes: %1 has no painted peephole").arg(batch::Quoted(request.project));
    // Comes after the mask step, so strokes that a mask replaced do not count towards the limit.
    if (const std::optional<QString> tooMany = StrokeCostProblem(crossfade.crossfadeControl, request))
        return tooMany;
    ApplyGivenOptions(request, application.resultRecipe);
    // Passes on the value after the command line has had its say, and before composing.
    application.SetMatchTones(application.resultRecipe.matchTones);
    application.ComposeResult();
    HRESULT failure = S_OK;
    if (!application.SaveResult(request.output, request.jpegQuality, &failure))
        return QStringLiteral("cannot write %1 (%2)").arg(batch::Quoted(request.output), CImageViewBase::SaveFailureText(failure));
    return std::nullopt;
}
