#pragma once
// A dialog provider that answers from a script instead of asking a user, and
// records every question. Tests of the framework and of the application install
// it, so no dialog ever waits for input. An empty script answers like a user who
// cancels (IDCANCEL, IDNO for Yes/No, IDOK for a box with only OK).

#include "platform/framework/DialogProvider.h"

#include <deque>
#include <vector>

namespace fw {

class ScriptedDialogProvider : public DialogProvider {
public:
    struct Question {
        enum class Kind { File, Color, MessageBox, Modal } kind;
        QString text; // message text, or the file dialog's filter
        UINT type = 0;
        FileDialogRequest file;
    };

    void AnswerFileDialog(const QString& path) { fileAnswers.push_back(path); }
    void AnswerColor(std::optional<QColor> colour) { colourAnswers.push_back(colour); }
    void AnswerMessageBox(int answer) { messageAnswers.push_back(answer); }
    void AnswerModal(int result) { modalAnswers.push_back(result); }

    const std::vector<Question>& Questions() const { return questions; }
    void ClearQuestions() { questions.clear(); }

    QString GetFileName(const FileDialogRequest& request) override;
    std::optional<QColor> GetColor(const QColor& initial, QWidget* parent) override;
    int MessageBox(const QString& text, const QString& caption, UINT type) override;
    int RunModal(QDialog& dialog) override;

private:
    std::deque<QString> fileAnswers;
    std::deque<std::optional<QColor>> colourAnswers;
    std::deque<int> messageAnswers;
    std::deque<int> modalAnswers;
    std::vector<Question> questions;
};

} // namespace fw
