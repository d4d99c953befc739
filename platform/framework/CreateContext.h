#pragma once
// What a window being created is told about its place in the document/view
// structure: the document it shows and, for a frame, the class of its first view.

#include "platform/framework/RuntimeClass.h"

namespace fw {

class Document;
class DocumentTemplate;
class FrameWindow;

struct CreateContext {
    Document* currentDocument = nullptr;
    RuntimeClass newViewClass;
    DocumentTemplate* newDocTemplate = nullptr;
    FrameWindow* currentFrame = nullptr;
};

} // namespace fw
