/*
 * Runs the main window: it lays out bars above one view, routes commands and keeps the elements
 * that show them up to date. LoadFrame sets the title, icon and accelerators and creates the first
 * view; InitialUpdateFrame then activates and shows it. Menu entries and accelerators end in
 * SendCommand, which queries the state, executes and refreshes. An application-wide event filter
 * catches accelerator keys and requests refreshes after input, and a single-shot timer merges
 * those requests. Closing and dropped files are passed on to the document and the application.
 */
#include "platform/framework/FrameWindow.h"

#include "platform/framework/Application.h"
#include "platform/framework/Document.h"
#include "platform/framework/DocumentTemplate.h"
#include "platform/framework/Resources.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/View.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <algorithm>
#include <map>

namespace fw {

namespace {

// Spaces out requested refreshes only; a direct call of RefreshCommandStates runs at once.
constexpr int RefreshThrottleMs = 50;
constexpr int MinimumViewHeight = 64;

// Keeps the order of the dropped URLs and leaves out those that are not local files; null data
// gives an empty list.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

} // namespace

FrameWindow::FrameWindow()
{
    // Single shot, so an active timer means exactly that a refresh is pending, which
    // RequestCommandRefresh relies on.
    refreshTimer.setSingleShot(true);
    QObject::connect(&refreshTimer, &QTimer::timeout, this, [this] { RefreshCommandStates(); });
    qApp->installEventFilter(this);
}

FrameWindow::~FrameWindow()
{
    qApp->removeEventFilter(this);
}

bool FrameWindow::LoadFrame(UINT id, const CreateContext* context)
{
    resourceId = id;
    // Needed before the title is set: with no active view yet, GetActiveDocument finds the
    // document through the template.
    if (context)
        docTemplate = context->newDocTemplate;
    const QImage icon = LoadImage(id);
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    resize(1024, 720);
    OnUpdateFrameTitle();
    // Before the bars are made: their tooltips name the keys.
    LoadAccelTable(id);
    if (OnCreate(context) == -1)
        return false;
    RecalcLayout();
    return true;
}

int FrameWindow::OnCreate(const CreateContext* context)
{
    if (Window::OnCreate(context) == -1)
        return -1;
    return OnCreateClient(context) ? 0 : -1;
}

bool FrameWindow::OnCreateClient(const CreateContext* context)
{
    // A frame without a view class is valid and simply has no view; only a view that cannot be
    // made fails the creation.
    if (!context || !context->newViewClass)
        return true;
    return CreateView(context) != nullptr;
}

View* FrameWindow::CreateView(const CreateContext* context, UINT id)
{
    if (!context)
        return nullptr;
    View* view = dynamic_cast<View*>(context->newViewClass.CreateObject());
    if (!view)
        return nullptr;
    if (!view->Create({}, WS_CHILD | WS_VISIBLE, QRect(), this, id, context)) {
        // Until Create succeeds the view has to be deleted here.
        delete view;
        return nullptr;
    }
    return view;
}

void FrameWindow::InitialUpdateFrame(Document*, bool makeVisible)
{
    if (!activeView) {
        // Without notification, so no view gets OnActivateView before its OnInitialUpdate below.
        if (auto* first = dynamic_cast<View*>(FindFirstPane()))
            SetActiveView(first, false);
    }
    // Our classes carry no meta-object, so findChildren<View*> would not tell them apart.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (auto* view = dynamic_cast<View*>(child))
            view->OnInitialUpdate();
    }
    OnUpdateFrameTitle();
    RecalcLayout();
    if (makeVisible)
        show();
    RefreshCommandStates();
}

void FrameWindow::OnUpdateFrameTitle()
{
    QString appTitle = StringTable::Field(LoadString(resourceId), DocumentTemplate::windowTitle);
    if (appTitle.isEmpty())
        appTitle = QApplication::applicationDisplayName();
    const Document* document = GetActiveDocument();
    if (!document || document->GetTitle().isEmpty()) {
        setWindowTitle(appTitle);
        return;
    }
    // Qt shows the modified mark in place of "[*]"; a "[*]" in a file name is escaped by doubling.
    QString documentTitle = document->GetTitle();
    documentTitle.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(documentTitle + QStringLiteral("[*] - ") + appTitle);
    setWindowModified(document->IsModified());
}

void FrameWindow::SetActiveView(View* view, bool notify)
{
    View* previous = activeView;
    if (previous == view)
        return;
    // Changed before the notifications, so a handler that asks for the active view gets the new
    // one. Both views receive the same new and previous pointers.
    activeView = view;
    if (notify) {
        if (previous)
            previous->OnActivateView(false, view, previous);
        if (view)
            view->OnActivateView(true, view, previous);
    }
    // The command route starts at the active view, so a different view may enable different
    // commands.
    RequestCommandRefresh();
}

Document* FrameWindow::GetActiveDocument() const
{
    if (activeView && activeView->GetDocument())
        return activeView->GetDocument();
    return docTemplate ? docTemplate->GetDocument() : nullptr;
}

void FrameWindow::AddControlBar(QWidget* bar)
{
    controlBars.push_back(bar);
    RecalcLayout();
}

void FrameWindow::RecalcLayout(bool)
{
    // In an 800 by 600 client area, bars of 30 and 100 leave the pane 470 high starting at 130,
    // and the frame's minimum height becomes 130 + 64 = 194.
    QRect client = GetClientRect();
    QSize minimum(0, 0);
    for (const QPointer<QWidget>& bar : controlBars) {
        // Bars that were deleted, moved to another parent or hidden take no room. isHidden is used
        // instead of isVisible because the layout also runs before the frame itself is shown.
        if (!bar || bar->parentWidget() != this || bar->isHidden())
            continue;
        // The size hint wins over the current height, but never goes below the minimum: a hint of
        // 24 with a minimum of 30 gives 30.
        const int height = std::max(bar->sizeHint().isValid() ? bar->sizeHint().height() : bar->height(),
            bar->minimumHeight());
        bar->setGeometry(client.x(), client.y(), client.width(), height);
        client.setTop(client.top() + height);
        minimum = QSize(std::max(minimum.width(), bar->minimumSizeHint().width()), minimum.height() + height);
    }
    if (QWidget* pane = FindFirstPane())
        pane->setGeometry(client);
    // A frame with bars stays wide enough for them and keeps room for its view under them.
    if (isWindow() && !minimum.isNull())
        setMinimumSize(minimum + QSize(0, MinimumViewHeight));
}

QWidget* FrameWindow::FindFirstPane() const
{
    // Looked up afresh on each call, so a swap of window ids takes effect at the next layout. Only
    // direct children that are not windows themselves count.
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && GetWindowId(widget) == AFX_IDW_PANE_FIRST)
            return widget;
    }
    return nullptr;
}

void FrameWindow::DragAcceptFiles(bool accept)
{
    setAcceptDrops(accept);
}

std::vector<CommandTarget*> FrameWindow::CommandRoute()
{
    // Built anew for each lookup, since a command may change the active view or document. The
    // document takes part even when no view is active.
    std::vector<CommandTarget*> route;
    if (activeView)
        route.push_back(activeView);
    if (Document* document = GetActiveDocument())
        route.push_back(document);
    return route;
}

bool FrameWindow::ExecuteCommand(UINT id)
{
    for (CommandTarget* target : CommandRoute()) {
        if (target->ExecuteCommand(id))
            return true;
    }
    // The qualified call reaches the frame's own handlers; an unqualified one would recurse into
    // this override.
    if (Window::ExecuteCommand(id))
        return true;
    Application* application = Application::Get();
    return application && application->ExecuteCommand(id);
}

bool FrameWindow::UpdateCommandState(CommandState& state)
{
    for (CommandTarget* target : CommandRoute()) {
        if (target->UpdateCommandState(state))
            return true;
    }
    if (Window::UpdateCommandState(state))
        return true;
    Application* application = Application::Get();
    return application && application->UpdateCommandState(state);
}

CommandState FrameWindow::QueryCommandState(UINT id)
{
    CommandState state(id);
    // The result is not needed: when no target answers, the state stays as it was constructed.
    UpdateCommandState(state);
    return state;
}

bool FrameWindow::SendCommand(UINT id)
{
    // Asked afresh, because the state last shown by a menu or bar may be out of date.
    if (!QueryCommandState(id).IsEnabled())
        return false;
    // The command may destroy the frame, so no member is touched afterwards unless this pointer
    // still holds.
    const QPointer<FrameWindow> alive(this);
    const bool ran = ExecuteCommand(id);
    if (alive)
        RefreshCommandStates();
    return ran;
}

void FrameWindow::AddCommandUI(QObject* element, UINT id, std::function<void(const CommandState&)> show)
{
    // Nothing is shown yet; the element gets its first state at the next refresh.
    commandUIs.push_back({element, id, std::move(show)});
    RequestCommandRefresh();
}

void FrameWindow::RefreshCommandStates()
{
    // This refresh also serves any pending request, so the timer need not fire.
    refreshTimer.stop();
    sinceRefresh.start();
    std::erase_if(commandUIs, [](const CommandUI& ui) { return ui.element.isNull(); });
    std::map<UINT, CommandState> states;
    // Copied: an enabling handler may add elements while the states are shown.
    const std::vector<CommandUI> uis = commandUIs;
    for (const CommandUI& ui : uis) {
        // Each id is queried once per refresh, even when several elements show it.
        auto found = states.find(ui.id);
        if (found == states.end())
            found = states.emplace(ui.id, QueryCommandState(ui.id)).first;
        // Checked again, since a handler or an earlier show function may have deleted the element
        // during this loop.
        if (ui.element)
            ui.show(found->second);
    }
}

void FrameWindow::RequestCommandRefresh()
{
    if (refreshTimer.isActive())
        return;
    // If the last refresh was 20 ms ago the timer waits 30 ms; after 50 ms or more, or before the
    // first refresh, it waits 0 and fires from the event loop.
    const qint64 elapsed = sinceRefresh.isValid() ? sinceRefresh.elapsed() : RefreshThrottleMs;
    refreshTimer.start(int(std::max<qint64>(0, RefreshThrottleMs - elapsed)));
}

void FrameWindow::LoadAccelTable(UINT id)
{
    const auto& tables = Resources::Module().accelerators;
    const auto found = tables.find(id);
    // An id without a table leaves the current accelerators in place.
    if (found != tables.end())
        accelerators = found->second;
}

QKeySequence FrameWindow::FindAccelerator(UINT id) const
{
    for (const Accelerator& accelerator : accelerators) {
        if (accelerator.command == id)
            return accelerator.keys;
    }
    return {};
}

bool FrameWindow::TranslateAccelerator(const QKeyEvent& event)
{
    // The keypad flag is masked out so that a digit on the keypad matches the same digit in the
    // table.
    const QKeySequence pressed(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())));
    for (const Accelerator& accelerator : accelerators) {
        // The first entry with these keys decides. If its command is disabled the result is false
        // and the key goes on to the widget.
        if (accelerator.keys.matches(pressed) == QKeySequence::ExactMatch)
            return SendCommand(accelerator.command);
    }
    return false;
}

QMenu* FrameWindow::CreatePopupMenu(const MenuItem& popup, QWidget* parent)
{
    auto* menu = new QMenu(popup.text, parent);
    AddMenuEntries(menu, popup.children);
    return menu;
}

void FrameWindow::AddMenuEntries(QMenu* menu, const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
        } else if (!item.children.empty()) {
            // CreatePopupMenu calls back into this method, so submenus may nest to any depth.
            menu->addMenu(CreatePopupMenu(item, menu));
        } else {
            QAction* action = menu->addAction(item.text);
            const UINT id = item.command;
            QObject::connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
            // The raw action pointer is used only after RefreshCommandStates has found the element
            // alive. An entry grayed in the resource stays disabled whatever the handlers say.
            AddCommandUI(action, id, [action, grayed = item.grayed](const CommandState& state) {
                action->setEnabled(state.IsEnabled() && !grayed);
                action->setCheckable(state.GetCheck() != 0);
                action->setChecked(state.GetCheck() != 0);
            });
        }
    }
}

void FrameWindow::SetMenu(UINT menuId)
{
    const auto& menus = Resources::Module().menus;
    const auto found = menus.find(menuId);
    if (found == menus.end())
        return;
    // An unknown id has returned above, keeping the old bar. Deleting it nulls its entry in
    // controlBars, which the layout skips, and the next refresh drops its actions.
    delete menuBar.data();
    menuBar = new QMenuBar(this);
    for (const MenuItem& popup : found->second.children)
        menuBar->addMenu(CreatePopupMenu(popup, menuBar));
    // Shown before the layout, because RecalcLayout passes over a bar whose isHidden is still
    // true.
    menuBar->show();
    // Put in front, so the menu sits above bars added earlier.
    controlBars.insert(controlBars.begin(), menuBar.data());
    RecalcLayout();
}

void FrameWindow::OnSize(UINT, int, int)
{
    RecalcLayout();
}

void FrameWindow::OnActivate(bool)
{
}

bool FrameWindow::CanClose()
{
    Document* document = GetActiveDocument();
    return !document || document->SaveModified();
}

bool FrameWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sees keys from the whole application; those for dialogs and other windows are
        // left alone. Returning true keeps a used key from the focused widget.
        if (widget && widget->window() == this && TranslateAccelerator(*static_cast<QKeyEvent*>(event)))
            return true;
        RequestCommandRefresh();
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::WindowActivate:
        // The filter runs before the target handles the event, so an immediate refresh would show
        // the old states; the request leaves it to the timer.
        RequestCommandRefresh();
        break;
    default: break;
    }
    return false;
}

void FrameWindow::closeEvent(QCloseEvent* event)
{
    if (!CanClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (Application* application = Application::Get())
        application->OnMainFrameClosed(this);
}

void FrameWindow::changeEvent(QEvent* event)
{
    // Sent on gaining and on losing activation; isActiveWindow tells which.
    if (event->type() == QEvent::ActivationChange)
        OnActivate(isActiveWindow());
    Window::changeEvent(event);
}

void FrameWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Without this acceptance Qt would not deliver the drop to dropEvent.
    if (!LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void FrameWindow::dropEvent(QDropEvent* event)
{
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    activateWindow();
    // Only the first file is opened, as the frame shows a single document; the others are ignored.
    if (Application* application = Application::Get())
        application->OpenDocumentFile(files.front());
}

} // namespace fw
