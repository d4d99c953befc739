#pragma once
// The data an application saves and opens. The framework's New, Open, Save and
// Save As call OnNewDocument and Serialize; the archive's failures are caught
// here and told to the user in one message naming the file. A save replaces the file
// only once the whole document is on the disk (base::FileReplacement), so a failed save
// leaves the old file as it was, and the document stays modified. Saving over a file
// that changed on disk since it was opened or last saved asks first.
//
// Each document keeps an undo history of bounded length: edits push their steps, and
// Undo and Redo (ID_EDIT_UNDO, ID_EDIT_REDO) walk it, each enabled while there is a step
// to walk. The document is modified while the history stands away from the state last
// saved, opened or started, or after a change outside the history (SetModifiedFlag).

#include "platform/framework/CommandTarget.h"
#include "platform/base/FileStamp.h"

#include <QString>
#include <QStringList>
#include <QUndoStack>

#include <optional>
#include <vector>

namespace fw {

class Archive;
class ArchiveException;
class DocumentTemplate;
class View;

class Document : public CommandTarget {
public:
    Document();
    ~Document() override;

    // New: empties the document. False stops the New.
    virtual bool OnNewDocument();
    // Before an Open changes anything: false (after telling the user) refuses `path`,
    // and the open document stays as it was. The default accepts every file.
    virtual bool CanOpenDocument(const QString& path);
    // Open: reads `path` through Serialize; false (after telling the user) on failure.
    virtual bool OnOpenDocument(const QString& path);
    // Save: writes `path` through Serialize; false (after telling the user) on failure.
    virtual bool OnSaveDocument(const QString& path);
    // Recovery, before the user is asked: false when `bytes` are plainly damaged, so that work
    // which cannot come back is never offered. The default accepts all bytes.
    virtual bool CanRestoreDocument(const QByteArray& bytes) const;
    // Recovery: reads `bytes` (what Serialize wrote) without telling the user of a failure.
    virtual bool OnRestoreDocument(const QByteArray& bytes);
    // Writes (archive storing) or reads (archive loading) the document's data.
    virtual void Serialize(Archive& archive);
    // The files the document reads (its photos): a save never writes over one of them.
    virtual QStringList InputFiles() const;
    // What Serialize writes; nothing, with the reason in `failure`, when it fails.
    std::optional<QByteArray> SerializedBytes(QString& failure);
    // Forgets the data before New and Open.
    virtual void DeleteContents();
    // Asks whether to save a modified document; false cancels what was to follow.
    virtual bool SaveModified();

    // Save As when `path` is empty; `replace` makes `path` the document's name.
    bool DoSave(const QString& path, bool replace = true);
    void OnFileSave();
    void OnFileSaveAs();

    const QString& GetPathName() const { return pathName; }
    // Names the document after `path` and, when asked, adds it to the recent files.
    void SetPathName(const QString& path, bool addToRecentFiles = true);
    void ClearPathName();
    const QString& GetTitle() const { return title; }
    void SetTitle(const QString& newTitle);
    bool IsModified() const { return modified || !undoHistory.isClean(); }
    // true: the document changed outside its history since it was last saved, opened or
    // started, and stays modified whatever is undone. false: the document as it stands now
    // is the one saved. The frame's title shows the mark.
    void SetModifiedFlag(bool isModified = true);

    static constexpr int UndoLimit = 100; // steps; older steps are forgotten
    QUndoStack& GetUndoHistory() { return undoHistory; }

    DocumentTemplate* GetDocTemplate() const { return docTemplate; }
    const std::vector<View*>& GetViews() const { return views; }
    void AddView(View* view);
    void RemoveView(View* view);
    void UpdateAllViews(View* sender);

    // Why the last save failed, as told to the user.
    const QString& GetSaveFailure() const { return saveFailure; }

    // The text told to the user for a failed archive operation.
    static QString FailureText(const ArchiveException& failure);

private:
    friend class DocumentTemplate;
    void ReportOpenFailure(const QString& path, const QString& reason) const;
    void ReportSaveFailure(const QString& path, const QString& reason);
    // The frames' titles follow, and the recovery file.
    void NotifyChanged();
    // False when the file at `path` is the document's own and changed on disk since it was
    // opened or saved, and the user does not want to save over it.
    bool MaySaveOver(const QString& path) const;

    DocumentTemplate* docTemplate = nullptr;
    std::vector<View*> views;
    QString pathName;
    // pathName's file as it was opened or last saved.
    std::optional<base::FileStamp> pathStamp;
    QString title;
    QString saveFailure;
    bool modified = false;
    QUndoStack undoHistory;
};

} // namespace fw
