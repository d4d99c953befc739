/*
 * Each question is recorded first and then answered with the oldest entry of the queue for its
 * kind, or with a cancelling answer once that queue is empty. The queues are independent, so only
 * the order within one kind matters.
 */
#include "platform/framework/ScriptedDialogProvider.h"

#include <QDialog>

namespace fw {

namespace {

template <class T>
std::optional<T> TakeFront(std::deque<T>& queue)
{
    if (queue.empty())
        return std::nullopt;
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

int CancelAnswer(UINT type)
{
    // The low four bits of the type hold the button set; icon and default-button flags lie above
    // them.
    switch (type & 0x0F) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
    }
}

} // namespace

QString ScriptedDialogProvider::GetFileName(const FileDialogRequest& request)
{
    questions.push_back({Question::Kind::File, request.filter, request.flags, request});
    return TakeFront(fileAnswers).value_or(QString());
}

std::optional<QColor> ScriptedDialogProvider::GetColor(const QColor& initial, QWidget*)
{
    questions.push_back({Question::Kind::Color, initial.name(), 0, {}});
    // A scripted nullopt and an empty queue both come out as no colour.
    return TakeFront(colourAnswers).value_or(std::nullopt);
}

int ScriptedDialogProvider::MessageBox(const QString& text, const QString&, UINT type)
{
    questions.push_back({Question::Kind::MessageBox, text, type, {}});
    return TakeFront(messageAnswers).value_or(CancelAnswer(type));
}

int ScriptedDialogProvider::RunModal(QDialog& dialog)
{
    questions.push_back({Question::Kind::Modal, dialog.windowTitle(), 0, {}});
    return TakeFront(modalAnswers).value_or(IDCANCEL);
}

} // namespace fw
