#pragma once
// A window that shows a document. Created by class with a creation context that
// names the document; the framework (or whoever creates it) then calls
// OnInitialUpdate once. Painting goes to OnDraw.

#include "platform/framework/Window.h"

namespace fw {

class Document;
class FrameWindow;

class View : public Window {
public:
    ~View() override;

    Document* GetDocument() const { return document; }
    // The frame window this view lives in, or null.
    FrameWindow* GetParentFrame() const;

    // Called once after creation, before the view is first shown.
    virtual void OnInitialUpdate();
    // The document changed; the default repaints the view.
    virtual void OnUpdate(View* sender);
    // The frame made this view active (activate true) or another one.
    virtual void OnActivateView(bool activate, View* activated, View* deactivated);

protected:
    // Joins the document named by the context. A derived view runs this first.
    int OnCreate(const CreateContext* context) override;
    void OnPaint(QPainter& painter) override;
    virtual void OnDraw(QPainter& painter);

private:
    friend class Document;
    Document* document = nullptr;
};

} // namespace fw
