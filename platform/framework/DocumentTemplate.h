#pragma once
// The one document template of a single-document application: the resource id
// (document string, menu, accelerators, icon) and the classes of the document,
// the frame and the frame's first view. It makes the document and the frame on
// the first New or Open and reuses them afterwards.
//
// The document string has seven "\n"-separated fields (DocStringIndex), for
// example "Fotoweld\n\nFotoweld\nFotoweld Files (*.fotoweld)\n.fotoweld\n..."

#include "platform/framework/Constants.h"
#include "platform/framework/RuntimeClass.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace fw {

class Document;
class FrameWindow;

class DocumentTemplate {
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    DocumentTemplate(UINT resourceId, RuntimeClass documentClass, RuntimeClass frameClass, RuntimeClass viewClass);
    ~DocumentTemplate();

    UINT GetResourceId() const { return resourceId; }
    QString GetDocString(DocStringIndex index) const;
    // The open and save dialogs' filter: the document type, then all files.
    QString GetFilter() const;

    // New when `path` is empty, else Open. Returns the document, or null when the
    // operation failed. A file the document refuses (CanOpenDocument) leaves an open
    // document as it was; after any other failed Open the document is a new, untitled one.
    Document* OpenDocumentFile(const QString& path);

    // Restores recovered work: the document reads `bytes` and carries the name of
    // `originalPath` (untitled when empty), modified, so a Save writes the original file.
    // False, with a new untitled document, when the bytes cannot be read.
    bool RestoreDocument(const QByteArray& bytes, const QString& originalPath);
    // The title of a new document ("Untitled" unless the document string names one).
    QString GetDefaultTitle() const;

    Document* GetDocument() const { return document.get(); }
    FrameWindow* GetFrame() const { return frame; }
    // The frame, then the document, are destroyed. Not from inside the frame's own handlers.
    void CloseAllDocuments();

private:
    bool CreateDocumentAndFrame();
    void SetDefaultTitle();
    bool StartNewDocument();

    UINT resourceId;
    RuntimeClass documentClass;
    RuntimeClass frameClass;
    RuntimeClass viewClass;
    std::unique_ptr<Document> document;
    QPointer<FrameWindow> frame;
};

} // namespace fw
