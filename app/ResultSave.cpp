/*
 * Runs one result encoding on a worker thread and brings its outcome back to the starting thread.
 * Start launches it, a timer polls the future, and Finish reports; Wait blocks and then goes
 * through the same Finish. A valid `outcome` is what marks a save as running.
 */
#include "app/ResultSave.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace {

constexpr int ProgressIntervalMs = 250;

} // namespace

CResultSave::CResultSave()
{
    poll.setInterval(ProgressIntervalMs);
    QObject::connect(&poll, &QTimer::timeout, [this] { Poll(); });
}

CResultSave::~CResultSave()
{
    if (outcome.valid())
        outcome.wait();
}

void CResultSave::Start(ResultWrite write, std::function<void()> onProgress, Finished onFinished)
{
    progress = std::move(onProgress);
    finished = std::move(onFinished);
    elapsed.start();
    // Stored before the thread starts, because the encoder keeps a pointer into it.
    saving = std::move(write);
    auto encode = [written = &*saving] {
        Outcome done;
        done.saved = written->Write(&done.failure);
        return done;
    };
    try {
        outcome = std::async(std::launch::async, encode);
    } catch (const std::system_error&) {
        // Without a thread the save is made here, as it was before threads.
        std::promise<Outcome> made;
        made.set_value(encode());
        outcome = made.get_future();
    }
    poll.start();
}

void CResultSave::Wait()
{
    if (!outcome.valid())
        return;
    outcome.wait();
    Finish();
}

void CResultSave::Poll()
{
    if (outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        if (progress)
            progress();
        return;
    }
    Finish();
}

void CResultSave::Finish()
{
    poll.stop();
    // Taking the outcome invalidates the future, so IsRunning is already false when `finished` is
    // called.
    const Outcome done = outcome.get();
    saving.reset();
    if (finished)
        std::exchange(finished, nullptr)(done.saved, done.failure);
    progress = nullptr;
}
