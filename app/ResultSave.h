#pragma once
// A result saved on a thread of its own: the window repaints and answers while a large photo
// is encoded (seconds for a 24-megapixel TIFF). While it runs the frame shows its progress
// and keeps the commands that would change the project disabled; the outcome comes back on
// the window's thread, as a save on that thread would give it.

#include "platform/base/SystemTypes.h"
#include "views/Workflow.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>
#include <future>
#include <optional>

class CResultSave {
public:
    // Called on the window's thread: `saved`, or else why not.
    using Finished = std::function<void(bool saved, HRESULT failure)>;

    CResultSave();
    // A save still running is waited for: its file is not left half written.
    ~CResultSave();
    CResultSave(const CResultSave&) = delete;
    CResultSave& operator=(const CResultSave&) = delete;

    // Writes the result on a thread of its own. `progress` is called about four
    // times a second while it runs, `finished` once when it ended; both on this thread.
    void Start(ResultWrite write, std::function<void()> progress, Finished finished);
    bool IsRunning() const { return outcome.valid(); }
    // Seconds since the running save started.
    double ElapsedSeconds() const { return double(elapsed.elapsed()) / 1000.0; }
    // Waits for a running save to end, then reports it as it would have.
    void Wait();

private:
    struct Outcome {
        bool saved = false;
        HRESULT failure = S_OK;
    };

    void Poll();
    void Finish();

    // Read by the other thread while it runs, given back here, where its pixel memory was taken.
    std::optional<ResultWrite> saving;
    std::future<Outcome> outcome;
    std::function<void()> progress;
    Finished finished;
    QTimer poll;
    QElapsedTimer elapsed;
};
