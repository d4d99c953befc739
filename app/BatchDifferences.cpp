/*
 * Compares the aligned photos of a merged project and saves the differing regions as an image,
 * with nobody at the screen. Run turns the arguments into a Request, passes it to WriteDifferences
 * and maps the outcome to an exit code. WriteDifferences returns its failures as text, so that Run
 * alone prints, and stops at the first step that fails.
 */
#include "app/BatchDifferences.h"

#include "app/BatchExport.h"
#include "app/BatchOutcome.h"
#include "app/FotoweldApp.h"
#include "compose/Differences.h"
#include "controls/ImageViewBase.h"
#include "platform/base/NativePath.h"
#include "views/ViewDualMarker.h"

#include <opencv2/imgproc.hpp>


namespace {

const QString DifferencesOption = QStringLiteral("--differences");

} // namespace

bool CBatchDifferences::IsRequested(const QStringList& arguments)
{
    return !arguments.isEmpty() && arguments.front() == DifferencesOption;
}

std::optional<CBatchDifferences::Request> CBatchDifferences::Parse(const QStringList& arguments)
{
    // Exactly three arguments: a missing or an extra one is a usage error, so nothing is silently
    // ignored.
    if (arguments.size() != 3 || !IsRequested(arguments))
        return std::nullopt;
    return Request{arguments[1], arguments[2]};
}

int CBatchDifferences::Run(CFotoweldApp& application, const QStringList& arguments, int outcomeStream)
{
    const std::optional<Request> request = Parse(arguments);
    if (!request) {
        batch::PrintFailure(outcomeStream, QStringLiteral("usage: fotoweld --differences PROJECT MASK"));
        return batch::ExitUsage;
    }
    if (const std::optional<QString> failure = WriteDifferences(application, *request)) {
        batch::PrintFailure(outcomeStream, *failure);
        return batch::ExitFailed;
    }
    return 0;
}

std::optional<QString> CBatchDifferences::WriteDifferences(CFotoweldApp& application, const Request& request)
{
    if (std::optional<QString> failure = batch::StartUnattended(application))
        return failure;
    application.KeepControlsOffScreen();
    if (const std::optional<QString> failure = CBatchExport::ReadMergedProject(application, request.project))
        return failure;
    const CViewDualMarker& merge = *application.pViewDualMarker;
    const cv::Mat regions = compose::FindDifferences(merge.primaryCopy, merge.alignedSecondary, merge.validityMask);
    cv::Mat mask;
    // The single grey channel is repeated into B, G and R, so the saved mask has three equal
    // channels.
    cv::cvtColor(regions, mask, cv::COLOR_GRAY2BGR);
    // A refused path ends the condition before SaveImageFile is called, so nothing is written
    // there; `failure` then already holds the cause for the message.
    HRESULT failure = merge.OutputRefusal(request.mask);
    if (FAILED(failure) || !CImageViewBase::SaveImageFile(mask, base::NativePath(request.mask).constData(), {}, &failure))
        return QStringLiteral("cannot write %1 (%2)").arg(batch::Quoted(request.mask), CImageViewBase::SaveFailureText(failure));
    return std::nullopt;
}
