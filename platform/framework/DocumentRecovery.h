#pragma once
// Keeps the unsaved changes of the open document in a recovery file, so that a crash, a kill
// or a power cut costs at most the last seconds of work, and offers them back at the next
// start.
//
// The files live in the user's state folder, `$XDG_STATE_HOME/<folder>` (by default
// `~/.local/state/<folder>`). Each running instance writes only its own file,
// `<instance>.recovery`, and holds the lock file `<instance>.lock` while it runs; a recovery
// file whose lock nobody holds was left by an instance that ended without cleaning up.
// A recovery file is "FWRECOV1", the length of the original document's path (unsigned
// 32-bit, little-endian), the path (its bytes on the file system, which are UTF-8 for a
// name that is valid UTF-8; empty for an untitled document), then the document's bytes as
// its Serialize writes them. It is replaced atomically.

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace fw {

class Document;
class DocumentTemplate;

class DocumentRecovery {
public:
    // A change is written within this time, however many changes follow it.
    static constexpr int WriteDelayMs = 1000;

    struct Contents {
        QString originalPath;
        QByteArray documentBytes;
    };

    // The state folder for `folderName`; empty when there is no home to put it in.
    static QString Folder(const QString& folderName);
    static QByteArray Encode(const Contents& contents);
    // Nothing when `bytes` are not a recovery file.
    static std::optional<Contents> Decode(const QByteArray& bytes);

    // Recovery files of `docTemplate`'s document go to the state folder `folderName`.
    DocumentRecovery(DocumentTemplate& docTemplate, const QString& folderName);
    // A clean end: the recovery file goes.
    ~DocumentRecovery();
    DocumentRecovery(const DocumentRecovery&) = delete;
    DocumentRecovery& operator=(const DocumentRecovery&) = delete;

    // Offers the work left by instances that ended without cleaning up, newest first, until
    // the user restores one. "No" deletes that file; a damaged file is reported and set aside.
    void OfferLeftWork(const QString& appName);
    // The document changed: its state is written soon, or the file goes once it is unmodified.
    void OnDocumentChanged();

    const QString& GetFilePath() const { return filePath; }

private:
    void WriteOrRemove();
    // Failures are logged: the work stays in the window, and the next change tries again.
    void Write(Document& document);
    void Remove();
    // The lock files of ended instances that left no work.
    void RemoveLeftLocks() const;
    // The work in `path` when it can be read and the document can restore it.
    std::optional<Contents> ReadRestorable(const QString& path) const;
    // True when the user restored the work of `path` (its lock is held by the caller).
    bool OfferFile(const QString& path, const QString& appName);
    void SetAside(const QString& path);

    DocumentTemplate& docTemplate;
    QString folder;
    QString filePath;
    std::unique_ptr<QLockFile> lock;
    QTimer writeTimer;
};

} // namespace fw
