/*
 * Queues the dialog's answer, sends the save command, then handles events until the frame reports
 * the save over.
 */
#include "tests/app/ResultSaving.h"

#include "app/MainFrame.h"
#include "platform/framework/ScriptedDialogProvider.h"
#include "res/Resource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

bool WaitForResultSave(CMainFrame& frame)
{
    QElapsedTimer timer;
    timer.start();
    while (frame.IsSavingResult()) {
        if (timer.elapsed() > 10000)
            return false;
        // Handles events on the calling thread while waiting; the sleep keeps the polling from
        // using a full core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

bool SaveResultThroughWindow(CMainFrame& frame, fw::ScriptedDialogProvider& dialogs, const QString& path)
{
    dialogs.AnswerFileDialog(path);
    return frame.SendCommand(ID_BTN_SAVE_RESULT) && WaitForResultSave(frame);
}
