#include "platform/framework/DocumentRecovery.h"

#include "platform/framework/Constants.h"
#include "platform/framework/DialogProvider.h"
#include "platform/framework/Document.h"
#include "platform/framework/DocumentTemplate.h"
#include "platform/framework/FrameWindow.h" // DocumentTemplate.h keeps a QPointer to it
#include "platform/base/DebugOutput.h"
#include "platform/base/FileFailure.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/NativePath.h"
#include "platform/base/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>


namespace fw {

namespace {

const QByteArray RecoveryMagic = QByteArrayLiteral("FWRECOV1");
constexpr qsizetype HeaderSize = 8 + 4; // magic, path length
const QString RecoverySuffix = QStringLiteral(".recovery");
const QString LockSuffix = QStringLiteral(".lock");
// Far more than a document of this application needs: a file this large is damaged.
constexpr std::int64_t LargestRecoveryBytes = std::int64_t{1} << 30;

void Log(const QString& line)
{
    OutputDebugStringA((line + '\n').toLocal8Bit().constData());
}

QString LockPathOf(const QString& recoveryPath)
{
    return recoveryPath.chopped(RecoverySuffix.size()) + LockSuffix;
}

QString RecoveryPathOf(const QString& lockPath)
{
    return lockPath.chopped(LockSuffix.size()) + RecoverySuffix;
}

// The files of `folder` whose names end in `suffix`, newest first.
QStringList FilesEndingIn(const QString& folder, const QString& suffix)
{
    QStringList paths;
    for (const QFileInfo& file : QDir(folder).entryInfoList({QLatin1Char('*') + suffix}, QDir::Files, QDir::Time))
        paths << file.absoluteFilePath();
    return paths;
}

// Taken only when the instance that held it has ended: a held lock means a running owner.
std::unique_ptr<QLockFile> TakeLeftLock(const QString& lockPath)
{
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0); // a dead owner's lock is stale at once, a live one's never
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

} // namespace

QString DocumentRecovery::Folder(const QString& folderName)
{
    // As the XDG base directory rules say, a relative XDG_STATE_HOME is ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        const QString home = QDir::homePath();
        if (home.isEmpty())
            return {};
        base = home + QStringLiteral("/.local/state");
    }
    return QDir::cleanPath(base + '/' + folderName);
}

QByteArray DocumentRecovery::Encode(const Contents& contents)
{
    const QByteArray path = base::NativePath(contents.originalPath);
    QByteArray bytes = RecoveryMagic;
    const quint32 length = qToLittleEndian(quint32(path.size()));
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(path);
    bytes.append(contents.documentBytes);
    return bytes;
}

std::optional<DocumentRecovery::Contents> DocumentRecovery::Decode(const QByteArray& bytes)
{
    if (bytes.size() < HeaderSize || !bytes.startsWith(RecoveryMagic))
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + RecoveryMagic.size());
    if (length > quint64(bytes.size() - HeaderSize))
        return std::nullopt;
    return Contents{base::PathFromNative(bytes.mid(HeaderSize, length)), bytes.mid(HeaderSize + length)};
}

DocumentRecovery::DocumentRecovery(DocumentTemplate& docTemplate, const QString& folderName)
    : docTemplate(docTemplate)
    , folder(Folder(folderName))
{
    writeTimer.setSingleShot(true);
    writeTimer.setInterval(WriteDelayMs);
    QObject::connect(&writeTimer, &QTimer::timeout, [this] { WriteOrRemove(); });
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        Log(QStringLiteral("DocumentRecovery::DocumentRecovery() - cannot make the folder \"%1\" - no recovery files")
                .arg(folder));
        folder.clear();
        return;
    }
    base::FileReplacement::RemoveLeftTemporaries(folder);
    // Process id and a random part: two instances never share a name, even across a restart.
    const QString instance = QStringLiteral("%1-%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
    filePath = folder + '/' + instance + RecoverySuffix;
    lock = std::make_unique<QLockFile>(LockPathOf(filePath));
    if (!lock->tryLock(0)) {
        Log(QStringLiteral("DocumentRecovery::DocumentRecovery() - cannot lock \"%1\" - no recovery files")
                .arg(LockPathOf(filePath)));
        filePath.clear();
    }
}

DocumentRecovery::~DocumentRecovery()
{
    Remove();
}

void DocumentRecovery::OnDocumentChanged()
{
    const Document* document = docTemplate.GetDocument();
    if (!document || !document->IsModified()) {
        writeTimer.stop();
        Remove();
    } else if (!writeTimer.isActive()) {
        writeTimer.start();
    }
}

void DocumentRecovery::WriteOrRemove()
{
    Document* document = docTemplate.GetDocument();
    if (document && document->IsModified())
        Write(*document);
    else
        Remove();
}

void DocumentRecovery::Write(Document& document)
{
    if (filePath.isEmpty())
        return;
    QString failure;
    const std::optional<QByteArray> bytes = document.SerializedBytes(failure);
    if (!bytes) {
        Log(QStringLiteral("DocumentRecovery::Write() - the document could not be written - recovery file unchanged"));
        return;
    }
    const QByteArray encoded = Encode({document.GetPathName(), *bytes});
    base::FileReplacement file(filePath);
    file.Write(encoded.constData(), std::size_t(encoded.size()));
    if (const HRESULT written = file.Commit(); FAILED(written))
        Log(QStringLiteral("DocumentRecovery::Write() - cannot write \"%1\": %2").arg(filePath, base::FailureReason(written)));
}

void DocumentRecovery::Remove()
{
    if (!filePath.isEmpty() && QFile::exists(filePath) && !QFile::remove(filePath))
        Log(QStringLiteral("DocumentRecovery::Remove() - cannot remove \"%1\"").arg(filePath));
}

void DocumentRecovery::OfferLeftWork(const QString& appName)
{
    if (folder.isEmpty())
        return;
    for (const QString& path : FilesEndingIn(folder, RecoverySuffix)) {
        if (path == filePath)
            continue;
        // Taken, it is ours to offer, and no other instance starting now offers it too; it
        // goes (and with it the lock file) at the end of this pass.
        const std::unique_ptr<QLockFile> owner = TakeLeftLock(LockPathOf(path));
        if (owner && OfferFile(path, appName))
            break;
    }
    RemoveLeftLocks();
}

void DocumentRecovery::RemoveLeftLocks() const
{
    // An instance killed while its document was unmodified leaves only its lock file.
    for (const QString& lockPath : FilesEndingIn(folder, LockSuffix)) {
        if (!QFile::exists(RecoveryPathOf(lockPath)))
            TakeLeftLock(lockPath); // unlocking it at once removes it
    }
}

std::optional<DocumentRecovery::Contents> DocumentRecovery::ReadRestorable(const QString& path) const
{
    const base::RegularFileRead file = base::ReadRegularFile(path, LargestRecoveryBytes);
    if (!file.Succeeded())
        return std::nullopt;
    std::optional<Contents> contents = Decode(file.bytes);
    const Document* document = docTemplate.GetDocument();
    if (!contents || !document || !document->CanRestoreDocument(contents->documentBytes))
        return std::nullopt;
    return contents;
}

bool DocumentRecovery::OfferFile(const QString& path, const QString& appName)
{
    const std::optional<Contents> contents = ReadRestorable(path);
    if (!contents) {
        SetAside(path);
        return false;
    }
    const QString name = contents->originalPath.isEmpty() ? docTemplate.GetDefaultTitle()
                                                          : QFileInfo(contents->originalPath).fileName();
    const QString question =
        QStringLiteral("%1 was not closed properly. Restore the unsaved work on %2?").arg(appName, name);
    if (MessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        QFile::remove(path);
        return false;
    }
    if (!docTemplate.RestoreDocument(contents->documentBytes, contents->originalPath)) {
        SetAside(path);
        return false;
    }
    // The restored work is ours now: written under our name before the old file goes.
    if (Document* document = docTemplate.GetDocument())
        Write(*document);
    QFile::remove(path);
    return true;
}

void DocumentRecovery::SetAside(const QString& path)
{
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    QString message = QStringLiteral("The unsaved work kept from an earlier session could not be read.");
    if (QFile::rename(path, aside)) {
        message += QStringLiteral(" The file has been set aside as \"%1\".").arg(QDir::toNativeSeparators(aside));
    } else {
        // Removed instead, so that it is reported once and not at every start.
        Log(QStringLiteral("DocumentRecovery::SetAside() - cannot rename \"%1\" - removed").arg(path));
        QFile::remove(path);
    }
    MessageBox(message, MB_OK | MB_ICONWARNING);
}

} // namespace fw
