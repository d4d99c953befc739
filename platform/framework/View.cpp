/*
 * Ties a view to its document: OnCreate joins the document named in the context and the destructor
 * leaves it. Painting and updates pass through virtual methods whose defaults draw nothing or just
 * repaint.
 */
#include "platform/framework/View.h"

#include "platform/framework/Document.h"
#include "platform/framework/FrameWindow.h"

namespace fw {

View::~View()
{
    if (document)
        document->RemoveView(this);
}

FrameWindow* View::GetParentFrame() const
{
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* frame = dynamic_cast<FrameWindow*>(parent))
            return frame;
    }
    return nullptr;
}

void View::OnInitialUpdate()
{
    OnUpdate(nullptr);
}

void View::OnUpdate(View*)
{
    Invalidate();
}

void View::OnActivateView(bool, View*, View*)
{
}

int View::OnCreate(const CreateContext* context)
{
    // If the base fails, the view returns before joining, so the document is not given a half-made
    // view.
    if (Window::OnCreate(context) == -1)
        return -1;
    if (context && context->currentDocument)
        context->currentDocument->AddView(this);
    return 0;
}

void View::OnPaint(QPainter& painter)
{
    OnDraw(painter);
}

void View::OnDraw(QPainter&)
{
}

} // namespace fw
