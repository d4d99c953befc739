#pragma once
// The application's top-level window. It holds bars along its top (ribbon,
// caption bar, menu bar) and, filling the rest of its client area, the child
// window that carries the first pane id (AFX_IDW_PANE_FIRST); other children
// are left where they are, so swapping window ids and calling RecalcLayout
// changes which view fills the frame. A frame with bars is never narrower than
// its bars allow, and keeps room for its view under them.
//
// Commands reach the frame from the ribbon, menus and accelerators through
// SendCommand, which asks the enabling handlers first and runs a command only
// when it is enabled. Handlers are looked up in the active view, the active
// document, the frame and the application, in that order. Every element that
// shows a command registers with AddCommandUI; the states are refreshed after
// each command and when the event loop goes idle after user input.

#include "platform/framework/Accelerator.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class QMenu;
class QMenuBar;

namespace fw {

class Document;
class DocumentTemplate;

class FrameWindow : public Window {
public:
    FrameWindow();
    ~FrameWindow() override;

    // Creates the window with the title, icon and accelerators of `resourceId`;
    // OnCreate makes the first view of the context's class.
    bool LoadFrame(UINT resourceId, const CreateContext* context);
    // A view of the context's class as a child of the frame with window id `id`.
    View* CreateView(const CreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    // After the first document: activates the first pane, sends every view in
    // the frame OnInitialUpdate and shows the frame.
    void InitialUpdateFrame(Document* document, bool makeVisible);
    // "Title[*] - Application": the document's title, with its modified mark, then the application's.
    virtual void OnUpdateFrameTitle();

    void SetActiveView(View* view, bool notify = true);
    View* GetActiveView() const { return activeView; }
    Document* GetActiveDocument() const;

    // Bars are stacked along the top in the order they were added.
    void AddControlBar(QWidget* bar);
    virtual void RecalcLayout(bool notify = true);

    // Files dropped on the frame are opened as documents.
    void DragAcceptFiles(bool accept = true);

    // The state the enabling handlers give `id` (disabled when nothing handles it).
    CommandState QueryCommandState(UINT id);
    // Runs command `id` if it is enabled; true when it ran.
    bool SendCommand(UINT id);
    // `show` is called with the command's state at every refresh, while `element` lives.
    void AddCommandUI(QObject* element, UINT id, std::function<void(const CommandState&)> show);
    void RefreshCommandStates();
    // A refresh soon, at most one per throttle interval.
    void RequestCommandRefresh();

    void LoadAccelTable(UINT resourceId);
    // The first keys of the accelerator table that send `id`; empty when none does.
    QKeySequence FindAccelerator(UINT id) const;
    // A popup menu whose entries send their commands and show their states.
    QMenu* CreatePopupMenu(const MenuItem& popup, QWidget* parent);
    // Shows menu resource `menuId` as a menu bar at the top of the frame.
    void SetMenu(UINT menuId);

protected:
    int OnCreate(const CreateContext* context) override;
    virtual bool OnCreateClient(const CreateContext* context);
    void OnSize(UINT type, int cx, int cy) override;
    // Activation of the frame changed (active true: the frame became active).
    virtual void OnActivate(bool active);
    // False keeps the frame open.
    virtual bool CanClose();

    bool ExecuteCommand(UINT id) override;
    bool UpdateCommandState(CommandState& state) override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct CommandUI {
        QPointer<QObject> element;
        UINT id;
        std::function<void(const CommandState&)> show;
    };

    std::vector<CommandTarget*> CommandRoute();
    bool TranslateAccelerator(const QKeyEvent& event);
    QWidget* FindFirstPane() const;
    void AddMenuEntries(QMenu* menu, const std::vector<MenuItem>& items);

    UINT resourceId = 0;
    QPointer<View> activeView;
    DocumentTemplate* docTemplate = nullptr;
    std::vector<QPointer<QWidget>> controlBars;
    std::vector<CommandUI> commandUIs;
    std::vector<Accelerator> accelerators;
    QPointer<QMenuBar> menuBar;
    QTimer refreshTimer;
    QElapsedTimer sinceRefresh;
};

} // namespace fw
