/*
 * Carries a document through new, open, save and recovery, and keeps its views, title and modified
 * state in step. A save runs from DoSave through MaySaveOver to OnSaveDocument, which serializes
 * into memory before it replaces the file; SetPathName then records the name and a stamp of the
 * file on disk. That stamp is what a later save compares to notice an outside change. Changes to
 * the undo history, title or modified flag meet in NotifyChanged, which refreshes the frame titles
 * and tells the application.
 */
#include "platform/framework/Document.h"

#include "platform/framework/Application.h"
#include "platform/framework/Archive.h"
#include "platform/framework/DialogProvider.h"
#include "platform/framework/DocumentTemplate.h"
#include "platform/framework/FileDialog.h"
#include "platform/framework/FrameWindow.h"
#include "platform/framework/View.h"
#include "platform/base/FileFailure.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/NativePath.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>

namespace fw {

Document::Document()
{
    OnCommand(ID_FILE_SAVE, &Document::OnFileSave);
    OnCommand(ID_FILE_SAVE_AS, &Document::OnFileSaveAs);
    OnCommand(ID_EDIT_UNDO, [this] { undoHistory.undo(); });
    OnUpdateCommand(ID_EDIT_UNDO, [this](CommandState* state) { state->Enable(undoHistory.canUndo()); });
    OnCommand(ID_EDIT_REDO, [this] { undoHistory.redo(); });
    OnUpdateCommand(ID_EDIT_REDO, [this](CommandState* state) { state->Enable(undoHistory.canRedo()); });
    // Qt accepts a limit only while the stack is empty, so it is set before any step can be
    // pushed.
    undoHistory.setUndoLimit(UndoLimit);
    QObject::connect(&undoHistory, &QUndoStack::indexChanged, &undoHistory, [this] { NotifyChanged(); });
    // Marking the history clean moves no index, so indexChanged alone would miss that change of
    // the modified state.
    QObject::connect(&undoHistory, &QUndoStack::cleanChanged, &undoHistory, [this] { NotifyChanged(); });
}

Document::~Document()
{
    // The document does not own its views; they may live on and must not keep a pointer to it.
    for (View* view : views)
        view->document = nullptr;
}

bool Document::OnNewDocument()
{
    DeleteContents();
    // The old steps belong to contents that are gone; kept, Undo would apply them to the new
    // document.
    undoHistory.clear();
    SetModifiedFlag(false);
    return true;
}

bool Document::CanOpenDocument(const QString&)
{
    return true;
}

bool Document::OnOpenDocument(const QString& path)
{
    // Opened by its bytes: QFile would not find a name that is not UTF-8.
    const int fd = open(base::NativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    // With AutoCloseHandle the opened QFile owns the descriptor and closes it on the returns
    // below.
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ReportOpenFailure(path, base::FailureReason(base::FileErrorResult(errno)));
        return false;
    }
    // The old contents go only after the file has been opened, so a missing or unreadable path
    // leaves them in place.
    DeleteContents();
    try {
        Archive archive(file, Archive::Mode::Load, path);
        Serialize(archive);
    } catch (const ArchiveException& failure) {
        ReportOpenFailure(path, FailureText(failure));
        return false;
    } catch (const std::bad_alloc&) {
        ReportOpenFailure(path, base::FailureReason(E_OUTOFMEMORY));
        return false;
    }
    undoHistory.clear();
    SetModifiedFlag(false);
    return true;
}

std::optional<QByteArray> Document::SerializedBytes(QString& failure)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        Archive archive(buffer, Archive::Mode::Store, pathName);
        Serialize(archive);
        // Closed inside the try, so that an archive failure thrown here is turned into a reason
        // like one from Serialize.
        archive.Close();
    } catch (const ArchiveException& exception) {
        failure = FailureText(exception);
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        failure = base::FailureReason(E_OUTOFMEMORY);
        return std::nullopt;
    }
    return buffer.data();
}

bool Document::OnSaveDocument(const QString& path)
{
    QString failure;
    // Serialized in full before the target is touched: a failure in Serialize ends the save with
    // no file replacement begun.
    const std::optional<QByteArray> bytes = SerializedBytes(failure);
    if (!bytes) {
        ReportSaveFailure(path, failure);
        return false;
    }
    base::FileReplacement file(path, InputFiles());
    file.Write(bytes->constData(), std::size_t(bytes->size()));
    // The modified state is cleared only after Commit succeeds, so a failed save still counts as
    // unsaved work.
    if (const HRESULT written = file.Commit(); FAILED(written)) {
        ReportSaveFailure(path, base::FailureReason(written));
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool Document::CanRestoreDocument(const QByteArray&) const
{
    return true;
}

// Leaves the undo history, modified flag and path name as they are, unlike OnOpenDocument; the
// caller settles those. The archive gets an empty path because the bytes come from memory.
bool Document::OnRestoreDocument(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    DeleteContents();
    try {
        Archive archive(buffer, Archive::Mode::Load, QString());
        Serialize(archive);
    } catch (const ArchiveException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void Document::Serialize(Archive&)
{
}

QStringList Document::InputFiles() const
{
    return {};
}

void Document::DeleteContents()
{
}

// True means the caller may go on. After Yes that needs a successful save: an untitled document
// goes to the Save As dialog, and cancelling there returns false just as Cancel does here.
bool Document::SaveModified()
{
    if (!IsModified())
        return true;
    const QString name = pathName.isEmpty() ? title : pathName;
    switch (MessageBox(QStringLiteral("Save changes to %1?").arg(name), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return DoSave(pathName);
    case IDNO: return true;
    default: return false;
    }
}

bool Document::DoSave(const QString& path, bool replace)
{
    QString target = path;
    if (target.isEmpty()) {
        const QString extension = docTemplate ? docTemplate->GetDocString(DocumentTemplate::filterExt) : QString();
        FileDialog dialog(false, extension, title, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
            docTemplate ? docTemplate->GetFilter() : QString());
        if (dialog.DoModal() != IDOK)
            return false;
        target = dialog.GetPathName();
    }
    // The question about outside changes comes first; declining it returns before anything is
    // serialized or written.
    if (!MaySaveOver(target) || !OnSaveDocument(target))
        return false;
    // Must follow the write, because SetPathName stamps the file as it is on disk. Stamped
    // earlier, the document's own save would look like an outside change next time.
    if (replace)
        SetPathName(target);
    return true;
}

bool Document::MaySaveOver(const QString& path) const
{
    // Another path, as in Save As, is not checked here. pathName is absolute, so the argument is
    // made absolute before they are compared.
    if (!pathStamp || base::AbsolutePath(path) != pathName)
        return true;
    const std::optional<base::FileStamp> now = base::StampOf(pathName);
    // No stamp now, for instance because the file was deleted, means there are no outside changes
    // to lose, and the save goes ahead unasked.
    if (!now || *now == *pathStamp)
        return true;
    return MessageBox(QStringLiteral("\"%1\" has changed on disk since it was opened or last saved, perhaps by "
                                     "another program. Save over it and lose those changes?")
                          .arg(QDir::toNativeSeparators(pathName)),
               MB_YESNO | MB_ICONWARNING)
        == IDYES;
}

void Document::OnFileSave()
{
    DoSave(pathName);
}

void Document::OnFileSaveAs()
{
    // The empty path is what makes DoSave show the file dialog, even when the document already has
    // a name.
    DoSave({});
}

void Document::SetPathName(const QString& path, bool addToRecentFiles)
{
    // Kept absolute because MaySaveOver compares against it. For "/data/plan.txt" the title
    // becomes "plan.txt".
    pathName = base::AbsolutePath(path);
    pathStamp = base::StampOf(pathName);
    SetTitle(QFileInfo(pathName).fileName());
    if (addToRecentFiles) {
        if (Application* application = Application::Get())
            application->AddToRecentFileList(pathName);
    }
}

void Document::ClearPathName()
{
    pathName.clear();
    // The stamp describes the file of the cleared name, so both go together. The title stays until
    // SetTitle changes it.
    pathStamp.reset();
}

void Document::SetTitle(const QString& newTitle)
{
    title = newTitle;
    NotifyChanged();
}

void Document::SetModifiedFlag(bool isModified)
{
    // Set before setClean, whose cleanChanged signal runs NotifyChanged at once and must find the
    // new value. Saved after three steps, the document turns modified when one is undone and
    // unmodified when it is redone; a flag of true outlasts both.
    modified = isModified;
    if (!isModified)
        undoHistory.setClean();
    NotifyChanged();
}

void Document::NotifyChanged()
{
    for (View* view : views) {
        if (FrameWindow* frame = view->GetParentFrame())
            frame->OnUpdateFrameTitle();
    }
    if (Application* application = Application::Get())
        application->OnDocumentChanged(*this);
}

void Document::AddView(View* view)
{
    // A view belongs to one document at a time. Returning here prevents a duplicate entry, and a
    // view held by another document is taken off that one's list first.
    if (view->document == this)
        return;
    if (view->document)
        view->document->RemoveView(view);
    views.push_back(view);
    view->document = this;
}

void Document::RemoveView(View* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
    if (view->document == this)
        view->document = nullptr;
}

void Document::UpdateAllViews(View* sender)
{
    // A null sender updates all views. OnUpdate must not add or remove views of this document,
    // since that would invalidate the running loop.
    for (View* view : views) {
        if (view != sender)
            view->OnUpdate(sender);
    }
}

QString Document::FailureText(const ArchiveException& failure)
{
    switch (failure.GetCause()) {
    case ArchiveException::Cause::EndOfFile:
        return QStringLiteral("The file ends before all of its contents could be read.");
    case ArchiveException::Cause::ReadOnly:
        return QStringLiteral("The file was being read when something tried to write to it.");
    case ArchiveException::Cause::WriteOnly:
        return QStringLiteral("The file was being written when something tried to read from it.");
    case ArchiveException::Cause::System: break;
    }
    // Only the System cause arrives here; its text comes from the stored system error.
    return base::FailureReason(failure.GetSystemError());
}

void Document::ReportOpenFailure(const QString& path, const QString& reason) const
{
    MessageBox(QStringLiteral("Cannot open \"%1\".\n%2").arg(QDir::toNativeSeparators(path), reason), MB_OK | MB_ICONERROR);
}

void Document::ReportSaveFailure(const QString& path, const QString& reason)
{
    // Stored as given, while the message adds its own full stop: "Disk full." is shown as "Disk
    // full" followed by one stop, not two.
    saveFailure = reason;
    QString cause = reason;
    if (cause.endsWith('.'))
        cause.chop(1);
    MessageBox(QStringLiteral("Cannot save \"%1\": %2.\nThe file on disk has not been changed.")
                   .arg(QDir::toNativeSeparators(path), cause),
        MB_OK | MB_ICONERROR);
}

} // namespace fw
