/*
 * Makes a document and its frame from runtime classes on the first open and reuses the pair for
 * later ones. OpenDocumentFile drives this: it builds the pair or checks that the current document
 * can be given up, then loads a file or falls back to StartNewDocument. The document is held by
 * unique_ptr, while the frame is only watched through a QPointer and deleted by hand before the
 * document.
 */
#include "platform/framework/DocumentTemplate.h"

#include "platform/framework/Application.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWindow.h"
#include "platform/framework/Resources.h"
#include "platform/framework/StringTable.h"

namespace fw {

DocumentTemplate::DocumentTemplate(UINT resourceId, RuntimeClass documentClass, RuntimeClass frameClass,
    RuntimeClass viewClass)
    : resourceId(resourceId)
    , documentClass(std::move(documentClass))
    , frameClass(std::move(frameClass))
    , viewClass(std::move(viewClass))
{
}

DocumentTemplate::~DocumentTemplate()
{
    // Members are destroyed after this body, so the views still have their document here. If the
    // frame is already gone the pointer is null and the delete does nothing.
    delete frame.data();
}

QString DocumentTemplate::GetDocString(DocStringIndex index) const
{
    return StringTable::Field(LoadString(resourceId), index);
}

QString DocumentTemplate::GetFilter() const
{
    QString filter;
    const QString extension = GetDocString(filterExt);
    // With ".fotoweld" the filter starts "Fotoweld Files (*.fotoweld)|*.fotoweld|"; without an
    // extension only the all-files entry remains.
    if (!extension.isEmpty())
        filter = GetDocString(filterName) + '|' + '*' + extension + '|';
    return filter + QStringLiteral("All Files (*.*)|*.*||");
}

Document* DocumentTemplate::OpenDocumentFile(const QString& path)
{
    // Taken before CreateDocumentAndFrame sets the document, because the failure paths below tear
    // down only a pair made by this call.
    const bool firstDocument = !document;
    if (firstDocument) {
        if (!CreateDocumentAndFrame())
            return nullptr;
    } else if (!path.isEmpty() && !document->CanOpenDocument(path)) {
        return nullptr;
    } else if (!document->SaveModified()) {
        return nullptr;
    }

    bool opened = true;
    // A first document did not exist to be asked CanOpenDocument above, so it is asked here; a
    // later one has already agreed.
    if (path.isEmpty()) {
        if (!StartNewDocument()) {
            if (firstDocument)
                CloseAllDocuments();
            return nullptr;
        }
    } else if ((!firstDocument || document->CanOpenDocument(path)) && document->OnOpenDocument(path)) {
        document->SetPathName(path);
    } else {
        // The document may hold part of the file now; as a new, untitled document
        // it cannot be saved over a file by accident.
        opened = false;
        if (!StartNewDocument() && firstDocument) {
            CloseAllDocuments();
            return nullptr;
        }
    }
    // Runs after loading, so the views get OnInitialUpdate with the contents in place. The frame
    // is shown even when the file failed and an untitled document took its place.
    if (firstDocument)
        frame->InitialUpdateFrame(document.get(), true);
    // Opened from the command line or a restore, no input follows that would refresh them.
    else if (frame)
        frame->RequestCommandRefresh();
    return opened ? document.get() : nullptr;
}

void DocumentTemplate::CloseAllDocuments()
{
    // The frame first: its views still belong to the document while they go.
    delete frame.data();
    document.reset();
}

bool DocumentTemplate::CreateDocumentAndFrame()
{
    document.reset(dynamic_cast<Document*>(documentClass.CreateObject()));
    if (!document)
        return false;
    document->docTemplate = this;
    frame = dynamic_cast<FrameWindow*>(frameClass.CreateObject());
    if (!frame) {
        document.reset();
        return false;
    }
    CreateContext context;
    context.currentDocument = document.get();
    context.newViewClass = viewClass;
    context.newDocTemplate = this;
    context.currentFrame = frame;
    // Set before LoadFrame, so code that runs while the frame is being created already finds the
    // main window.
    if (Application* application = Application::Get(); application && !application->GetMainWnd())
        application->SetMainWnd(frame);
    if (!frame->LoadFrame(resourceId, &context)) {
        CloseAllDocuments();
        return false;
    }
    return true;
}

bool DocumentTemplate::RestoreDocument(const QByteArray& bytes, const QString& originalPath)
{
    if (!document || !document->SaveModified())
        return false;
    if (!document->OnRestoreDocument(bytes)) {
        StartNewDocument();
        return false;
    }
    // Undo steps from the earlier contents do not fit the restored ones.
    document->GetUndoHistory().clear();
    if (originalPath.isEmpty()) {
        document->ClearPathName();
        SetDefaultTitle();
    } else {
        document->SetPathName(originalPath, false);
    }
    document->SetModifiedFlag(true);
    return true;
}

QString DocumentTemplate::GetDefaultTitle() const
{
    const QString name = GetDocString(docName);
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

void DocumentTemplate::SetDefaultTitle()
{
    document->SetTitle(GetDefaultTitle());
}

bool DocumentTemplate::StartNewDocument()
{
    // The path goes first, so even when OnNewDocument fails the document no longer carries the old
    // file's name.
    document->ClearPathName();
    SetDefaultTitle();
    return document->OnNewDocument();
}

} // namespace fw
