/*
 * Builds the ribbon's widgets from a definition and keeps them laid out, coloured and in step with
 * the frame's commands. LoadFromDefinition clears the old widgets, then builds pages, tab row and
 * quick access row in that order, because the last looks up icons the earlier steps collected.
 * Clicks, slider moves and chosen colours end in the frame's SendCommand, and command states come
 * back through a callback for each registered element. A change of size, look or colours runs
 * FitPanels, which picks a size for each panel. An application-wide event filter drives the key
 * tips.
 */
#include "platform/framework/RibbonBar.h"

#include "platform/framework/Application.h"
#include "platform/framework/FrameWindow.h"
#include "platform/framework/Resources.h"
#include "platform/framework/RibbonColorButton.h"
#include "platform/framework/RibbonPanel.h"
#include "platform/framework/RibbonSlider.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/VisualManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace fw {

namespace {

// Heights in pixels.
constexpr int QuickAccessHeight = 24;
constexpr int TabRowHeight = 24;
// With the two rows above it this gives the bar's height hint: 24 + 24 + 102 = 150.
constexpr int BandHeight = 102;
constexpr int ElementHeight = RibbonPanel::ElementHeight;
constexpr int OrbSize = 44;          // the round application button spans both top rows
// The band's page: panels in a row with margins around and gaps between.
constexpr int PageMargin = 3;
// BuildCategory gives the margin and the gap to the page's layout and PageWidth adds them up
// again. If the two stop agreeing, FitPanels chooses sizes from a wrong width.
constexpr int PanelGap = 2;

// Removes mnemonic marks but keeps a doubled ampersand as one: "Cut && &Paste" becomes "Cut &
// Paste". The pair is parked as a private-use character first, because removing the single marks
// would otherwise take both its halves.
QString DisplayText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    shown.remove('&');
    shown.replace(QChar(0xE000), '&');
    return shown;
}

// Gives the colour as #rrggbb, so an alpha value does not reach the style sheet.
QString Css(const QColor& colour)
{
    return colour.name();
}

} // namespace

bool RibbonBar::Create(FrameWindow* parent, DWORD style, UINT id)
{
    // May be null: the code that sends commands or asks for states tests it first.
    frame = parent;
    if (!Window::Create({}, style, QRect(0, 0, parent ? parent->width() : 0, sizeHint().height()), parent, id))
        return false;
    setObjectName(QStringLiteral("ribbonBar"));
    // Installed on the application, since key events go to whichever widget has the focus and not
    // to the bar. eventFilter therefore sees the events of other windows as well and has to sort
    // them out.
    qApp->installEventFilter(this);
    ApplyColours();
    if (parent)
        parent->AddControlBar(this);
    return true;
}

// An unknown id or a definition that does not parse returns false before anything is cleared, so
// the ribbon on show stays as it was.
bool RibbonBar::LoadFromResource(UINT resourceId)
{
    const auto& ribbons = Resources::Module().ribbons;
    const auto found = ribbons.find(resourceId);
    if (found == ribbons.end())
        return false;
    const auto parsed = RibbonDefinition::Parse(found->second);
    return parsed && LoadFromDefinition(*parsed);
}

bool RibbonBar::LoadFromDefinition(const RibbonDefinition& newDefinition)
{
    // The steps below append to containers that must start empty: tabs, categoryTips and
    // categoryPanels are matched to the definition's categories by index, and leftovers would
    // shift them.
    Clear();
    definition = newDefinition;
    const ImageStrip applicationSmall = ImageStrip::Load(definition.applicationSmallImages);
    // emplace keeps the first icon stored under an id. The application menu's icons go in first,
    // so they win over the icon of a panel or tab row element with the same command.
    for (const auto& item : definition.applicationItems)
        smallIcons.emplace(item.id, applicationSmall.GetIcon(item.smallImage));
    for (const auto& item : definition.applicationBottomItems)
        smallIcons.emplace(item.id, applicationSmall.GetIcon(item.smallImage));

    band = new QStackedWidget(this);
    for (const RibbonCategoryDefinition& category : definition.categories)
        BuildCategory(category);
    BuildTabRow();
    // Comes after the categories and the tab row, which add their icons to smallIcons; built
    // earlier, its buttons would miss those pictures.
    BuildQuickAccess();
    // Needs the tabs to exist, since SetActiveCategory checks the index against them. With no
    // categories the -1 is ignored and activeCategory keeps the -1 that Clear set.
    SetActiveCategory(definition.categories.empty() ? -1 : 0);
    UpdateApplicationButton();
    LayoutRows();
    // Qt leaves a child hidden when it is added to a parent that is already visible, so a load
    // into a bar on the screen must show the new rows itself. Only direct children are shown,
    // which leaves alone a quick access button hidden on purpose.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) // the application menu is a popup of its own
            child->show();
    }
    if (frame)
        frame->RefreshCommandStates();
    return true;
}

void RibbonBar::Clear()
{
    // The tip labels are children of the bar too. They go first, through keyTips, so that the loop
    // below does not delete them while keyTips still refers to them.
    HideKeyTips();
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    smallIcons.clear();
    // These containers refer to widgets just deleted and have to be emptied with them.
    // windows7Look is not reset and carries over to the next load.
    panelElements.clear();
    otherElements.clear();
    categoryTips.clear();
    categoryPanels.clear();
    tabs.clear();
    quickAccessRow = tabRow = nullptr;
    applicationButton = nullptr;
    band = nullptr;
    activeCategory = -1;
}

// Looks among the panel elements first, then among the tab row and quick access buttons, so a
// command present in both yields the panel's widget. Several elements in one map may share an id,
// and which of them find returns is not fixed. Null means that no element was registered under the
// id.
QWidget* RibbonBar::FindByID(UINT id) const
{
    for (const auto* map : {&panelElements, &otherElements}) {
        const auto found = map->find(id);
        if (found != map->end())
            return found->second;
    }
    return nullptr;
}

void RibbonBar::RegisterElement(std::multimap<UINT, QWidget*>& map, UINT id, QWidget* element)
{
    // Elements with id 0 are not recorded, so FindByID(0) returns null.
    if (id == 0)
        return;
    map.emplace(id, element); // elements live until the next load clears the maps
}

// Builds one page of the stack. Its tips and panels are stored at the same index as its page and
// its tab, so a category adds exactly one entry to each container, even when it has no panels.
void RibbonBar::BuildCategory(const RibbonCategoryDefinition& category)
{
    const ImageStrip small = ImageStrip::Load(category.smallImages);
    const ImageStrip large = ImageStrip::Load(category.largeImages);
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(PageMargin, 2, PageMargin, 3);
    layout->setSpacing(PanelGap);
    std::vector<KeyTip> tips;
    std::vector<RibbonPanel*> panels;
    for (const RibbonPanelDefinition& panel : category.panels) {
        panels.push_back(BuildPanel(panel, small, large, tips));
        layout->addWidget(panels.back());
    }
    // Takes up the space left over, so the panels stay packed to the left.
    layout->addStretch(1);
    band->addWidget(page);
    categoryTips.push_back(std::move(tips));
    categoryPanels.push_back(std::move(panels));
}

// Builds the elements in definition order and adds their key tips to `tips`, which gathers those
// of the whole category. Nothing is drawn yet: ShowTips makes the labels once the category has
// been chosen by key.
RibbonPanel* RibbonBar::BuildPanel(const RibbonPanelDefinition& panel, const ImageStrip& small, const ImageStrip& large,
    std::vector<KeyTip>& tips)
{
    using Kind = RibbonElementDefinition::Kind;
    using Placement = RibbonPanel::Placement;
    auto* widget = new RibbonPanel(panel.name, CollapsedIcon(panel, small, large));
    for (const RibbonElementDefinition& element : panel.elements) {
        QWidget* built = BuildElement(element, small, large);
        if (!element.keytip.isEmpty())
            tips.push_back({element.keytip, built});
        const Placement placement = element.kind == Kind::Separator ? Placement::Separator
            : IsLargeButton(element)                                ? Placement::Large
                                                                    : Placement::Small;
        widget->AddElement(built, placement);
    }
    return widget;
}

// The collapsed panel's picture: the one the definition names, else its first large one.
QIcon RibbonBar::CollapsedIcon(const RibbonPanelDefinition& panel, const ImageStrip& small, const ImageStrip& large)
{
    if (panel.collapsedImage >= 0)
        return small.GetIcon(panel.collapsedImage);
    for (const RibbonElementDefinition& element : panel.elements) {
        if (element.largeImage >= 0)
            return large.GetIcon(element.largeImage);
    }
    return {};
}

bool RibbonBar::IsLargeButton(const RibbonElementDefinition& element)
{
    // A button with both pictures stays small unless it is marked alwaysLarge: largeImage 3 with
    // smallImage -1 is large, largeImage 3 with smallImage 5 is small.
    return element.kind == RibbonElementDefinition::Kind::Button
        && (element.alwaysLarge || (element.largeImage >= 0 && element.smallImage < 0));
}

// Separators and labels return from inside the switch and take no part in the command handling.
// The other kinds leave it with `built` set and then share the same steps: an icon for the quick
// access row, an entry in the id map, the command state and the tooltip.
QWidget* RibbonBar::BuildElement(const RibbonElementDefinition& element, const ImageStrip& small, const ImageStrip& large)
{
    using Kind = RibbonElementDefinition::Kind;
    QWidget* built = nullptr;
    switch (element.kind) {
    case Kind::Separator: {
        auto* line = new QFrame;
        line->setObjectName(QStringLiteral("ribbonSeparator"));
        line->setFrameShape(QFrame::VLine);
        line->setFixedSize(5, RibbonPanel::LargeButtonHeight);
        return line;
    }
    case Kind::Label: {
        auto* label = new QLabel(DisplayText(element.text));
        label->setFixedHeight(ElementHeight);
        return label;
    }
    case Kind::Slider: {
        auto* slider = new RibbonSlider(element.id);
        slider->setFixedSize(element.width, ElementHeight);
        slider->SetRange(element.minimum, element.maximum);
        slider->SetPos(element.position);
        const UINT id = element.id;
        // Attached after the range and the position are set, so building the slider cannot send
        // its command.
        slider->SetOnPositionChanged([this, id] {
            if (frame)
                frame->SendCommand(id);
        });
        built = slider;
        break;
    }
    case Kind::ColorButton: {
        auto* button = new RibbonColorButton(element.id);
        button->setText(DisplayText(element.text));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFixedHeight(ElementHeight);
        button->SetImage(small.GetImage(element.smallImage));
        button->SetColorBoxSize(element.boxSize);
        button->SetColor(element.colour);
        if (element.automaticColour)
            button->EnableAutomaticButton(element.automaticText, *element.automaticColour);
        if (!element.otherText.isEmpty())
            button->EnableOtherButton(element.otherText);
        // A click and a chosen colour send the same id by separate paths: the click through
        // ConnectCommand, the choice through the callback below.
        ConnectCommand(button, element.id);
        const UINT id = element.id;
        button->SetOnColorChosen([this, id] {
            if (frame)
                frame->SendCommand(id);
        });
        built = button;
        break;
    }
    case Kind::CheckBox: {
        auto* box = new QCheckBox(DisplayText(element.text));
        box->setFixedHeight(ElementHeight);
        ConnectCommand(box, element.id);
        built = box;
        break;
    }
    case Kind::Button:
        built = MakeButton(element, IsLargeButton(element) ? large.GetIcon(element.largeImage) : small.GetIcon(element.smallImage));
        break;
    }
    // Stored for a large button too, so that the quick access row can show its command with the
    // small picture.
    smallIcons.emplace(element.id, small.GetIcon(element.smallImage));
    RegisterElement(panelElements, element.id, built);
    ShowCommandState(built, element.id);
    SetToolTip(built, element.id, element.text);
    return built;
}

// A small button; the panel gives a large one its size.
QToolButton* RibbonBar::MakeButton(const RibbonElementDefinition& element, const QIcon& icon)
{
    auto* button = new QToolButton;
    button->setIcon(icon);
    button->setText(DisplayText(element.text));
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(16, 16));
    button->setFixedHeight(ElementHeight);
    ConnectCommand(button, element.id);
    return button;
}

// Serves a mouse click and equally the click() that HandleKeyTip calls. Qt does not emit clicked
// for setChecked, so a state update from the frame does not send the command again. The tips are
// taken down before the command runs.
void RibbonBar::ConnectCommand(QAbstractButton* button, UINT id)
{
    QObject::connect(button, &QAbstractButton::clicked, this, [this, id] {
        HideKeyTips();
        if (frame)
            frame->SendCommand(id);
    });
}

// Registers a callback through which the frame sets the element's enabled and checked state. Check
// boxes take the mark directly, plain tool buttons through the sequence below, and colour buttons
// get the enabled state only. Without a frame or a command the element keeps the state it was
// built with.
void RibbonBar::ShowCommandState(QWidget* element, UINT id)
{
    if (!frame || id == 0)
        return;
    frame->AddCommandUI(element, id, [element](const CommandState& state) {
        element->setEnabled(state.IsEnabled());
        if (auto* box = dynamic_cast<QCheckBox*>(element)) {
            box->setChecked(state.GetCheck() != 0);
        } else if (auto* button = dynamic_cast<QToolButton*>(element); button && !dynamic_cast<RibbonColorButton*>(element)) {
            // Only a checked button is checkable, so a click never toggles it behind its
            // handler. Unchecked while still checkable: setCheckable(false) alone clears
            // the mark without repainting, and the old mark stays on the screen.
            const bool checked = state.GetCheck() != 0;
            // Switching on, the first call is ignored because the button is not checkable yet, and
            // the third sets the mark. Switching off, the first call clears the mark and repaints,
            // and the third has nothing left to do.
            button->setChecked(checked);
            button->setCheckable(checked);
            button->setChecked(checked);
        }
    });
}

// "description\ntooltip" from the string table: the tooltip in bold, followed by the keys that
// send the command, the description under it.
void RibbonBar::SetToolTip(QWidget* element, UINT id, const QString& text)
{
    if (!definition.tooltips)
        return;
    const QString prompt = LoadString(id);
    // For a prompt with the fields "Opens a document" and "Open" and the keys Ctrl+O, the tip
    // shows Open in bold, then (Ctrl+O), and the description on the line below. Without a second
    // field the element's own text becomes the title; with neither there is no tip.
    QString title = StringTable::Field(prompt, 1);
    const QString description = definition.descriptions ? StringTable::Field(prompt, 0) : QString();
    if (title.isEmpty())
        title = DisplayText(text);
    if (title.isEmpty())
        return;
    // The tip is rich text, so each inserted text is escaped, or an ampersand or angle bracket in
    // a name would be read as markup.
    QString tip = QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped());
    if (const QKeySequence keys = frame && id ? frame->FindAccelerator(id) : QKeySequence(); !keys.isEmpty())
        tip += QStringLiteral(" (%1)").arg(keys.toString(QKeySequence::NativeText).toHtmlEscaped());
    if (!description.isEmpty() && description != title)
        tip += QStringLiteral("<br>%1").arg(description.toHtmlEscaped());
    element->setToolTip(tip);
}

void RibbonBar::BuildTabRow()
{
    tabRow = new QWidget(this);
    auto* layout = new QHBoxLayout(tabRow);
    layout->setContentsMargins(2, 0, 4, 0);
    layout->setSpacing(1);

    // A child of the bar and not of the tab row, because in its round form it reaches over both
    // top rows; LayoutRows places it.
    applicationButton = new QToolButton(this);
    applicationButton->setObjectName(QStringLiteral("ribbonApplicationButton"));
    applicationButton->setPopupMode(QToolButton::InstantPopup);
    applicationButton->setMenu(BuildApplicationMenu());

    for (size_t i = 0; i < definition.categories.size(); ++i) {
        auto* tab = new QToolButton;
        tab->setObjectName(QStringLiteral("ribbonTab"));
        tab->setText(definition.categories[i].name);
        tab->setCheckable(true);
        tab->setFixedHeight(TabRowHeight);
        // Qt toggles a checkable button before it emits clicked, so a click on the active tab
        // would leave it unmarked. SetActiveCategory sets the marks of all tabs anew and so
        // restores it.
        QObject::connect(tab, &QToolButton::clicked, this, [this, i] { SetActiveCategory(int(i)); });
        layout->addWidget(tab, 0, Qt::AlignBottom);
        tabs.push_back(tab);
    }
    layout->addStretch(1);
    const ImageStrip tabImages = ImageStrip::Load(definition.tabImages);
    for (const RibbonElementDefinition& element : definition.tabElements) {
        auto* button = MakeButton(element, tabImages.GetIcon(element.smallImage));
        if (!button->icon().isNull())
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        RegisterElement(otherElements, element.id, button);
        ShowCommandState(button, element.id);
        SetToolTip(button, element.id, element.text);
        // Kept for the quick access row, which is built next.
        smallIcons.emplace(element.id, button->icon());
        layout->addWidget(button, 0, Qt::AlignVCenter);
    }
}

void RibbonBar::BuildQuickAccess()
{
    quickAccessRow = new QWidget(this);
    auto* layout = new QHBoxLayout(quickAccessRow);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(1);
    const ImageStrip tabImages = ImageStrip::Load(definition.tabImages);
    for (UINT id : definition.quickAccess) {
        auto* button = new QToolButton;
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(22, 22);
        // The picture is the icon collected from the application menu, the panels or the tab row,
        // else the one the definition gives for this row, else the first letter of the command's
        // name: "Print" shows as "P". A null icon in smallIcons counts as none.
        const auto icon = smallIcons.find(id);
        const auto image = definition.quickAccessImages.find(id);
        if (icon != smallIcons.end() && !icon->second.isNull())
            button->setIcon(icon->second);
        else if (image != definition.quickAccessImages.end())
            button->setIcon(tabImages.GetIcon(image->second));
        else
            button->setText(StringTable::Field(LoadString(id), 1).left(1));
        // A command with neither a picture nor a name would be an empty slot with a key tip.
        button->setHidden(button->icon().isNull() && button->text().isEmpty());
        ConnectCommand(button, id);
        RegisterElement(otherElements, id, button);
        ShowCommandState(button, id);
        SetToolTip(button, id, {});
        layout->addWidget(button);
    }
    layout->addStretch(1);
}

QMenu* RibbonBar::BuildApplicationMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ribbonApplicationMenu"));
    // Filled again each time it is about to open, so the enabled states and the recent documents
    // are those of that moment.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillApplicationMenu(menu); });
    return menu;
}

// The application menu as the Office menus show it: the file commands with
// large icons on the left, the recent documents on the right, Exit at the foot.
void RibbonBar::FillApplicationMenu(QMenu* menu)
{
    // Deletes the QWidgetAction of the last opening, which the menu owns, and with it the old
    // content widget.
    menu->clear();
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    outer->addLayout(row);
    auto* commands = new QVBoxLayout;
    commands->setSpacing(1);
    row->addLayout(commands);
    // The menu is closed before the command runs, so that a dialog opened by the command does not
    // meet an open popup. close() only hides the menu, so the button whose click is being handled
    // still exists.
    auto sendFromMenu = [this, menu](UINT id) {
        menu->close();
        if (frame)
            frame->SendCommand(id);
    };
    const ImageStrip large = ImageStrip::Load(definition.applicationLargeImages);
    for (const RibbonElementDefinition& item : definition.applicationItems) {
        auto* button = new QToolButton;
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(large.GetIcon(item.largeImage));
        button->setIconSize(QSize(32, 32));
        button->setText(DisplayText(item.text));
        button->setMinimumWidth(140);
        // These buttons are replaced at the next fill and are not registered with
        // ShowCommandState, so the state is asked for here. Without a frame they stay enabled.
        button->setEnabled(!frame || frame->QueryCommandState(item.id).IsEnabled());
        const UINT id = item.id;
        QObject::connect(button, &QToolButton::clicked, menu, [sendFromMenu, id] { sendFromMenu(id); });
        commands->addWidget(button);
    }
    commands->addStretch(1);

    auto* recent = new QVBoxLayout;
    recent->setSpacing(1);
    auto* recentBox = new QWidget;
    recentBox->setLayout(recent);
    recentBox->setFixedWidth(definition.recentWidth);
    row->addWidget(recentBox);
    auto* label = new QLabel(QStringLiteral("<b>%1</b>").arg(definition.recentLabel.toHtmlEscaped()));
    recent->addWidget(label);
    const Application* application = Application::Get();
    const RecentFileList* files = application ? application->GetRecentFileList() : nullptr;
    // Without an application or a list the loop does not run and only the heading is left.
    for (int i = 0; files && i < files->GetCount(); ++i) {
        auto* entry = new QToolButton;
        entry->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo((*files)[i]).fileName()));
        entry->setToolTip((*files)[i]);
        // The id carries the position in the list: the first entry sends ID_FILE_MRU_FILE1, the
        // third ID_FILE_MRU_FILE1 + 2. The order shown must therefore stay the order of the list.
        const UINT id = ID_FILE_MRU_FILE1 + UINT(i);
        QObject::connect(entry, &QToolButton::clicked, menu, [sendFromMenu, id] { sendFromMenu(id); });
        // A tool button centres its text: the entry is as wide as its text, on the left.
        recent->addWidget(entry, 0, Qt::AlignLeft);
    }
    recent->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    const ImageStrip small = ImageStrip::Load(definition.applicationSmallImages);
    for (const RibbonElementDefinition& item : definition.applicationBottomItems) {
        auto* button = new QToolButton;
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(small.GetIcon(item.smallImage));
        button->setText(DisplayText(item.text));
        const UINT id = item.id;
        QObject::connect(button, &QToolButton::clicked, menu, [sendFromMenu, id] { sendFromMenu(id); });
        bottom->addWidget(button);
    }
    outer->addLayout(bottom);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(content);
    menu->addAction(action);
}

void RibbonBar::UpdateApplicationButton()
{
    // Before the first load there is no button. SetWindows7Look has then only stored the flag, and
    // LoadFromDefinition calls this method once the button exists.
    if (!applicationButton)
        return;
    const QImage image = LoadImage(definition.applicationImage);
    if (windows7Look) {
        applicationButton->setIcon(QIcon());
        applicationButton->setText(QStringLiteral("File"));
        applicationButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        applicationButton->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
        applicationButton->setIconSize(QSize(24, 24));
        applicationButton->setText(image.isNull() ? QStringLiteral("File") : QString());
        applicationButton->setToolButtonStyle(image.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    }
    // Both depend on windows7Look: the style sheet has other rules for each form of the button,
    // and the rows have other left edges.
    ApplyColours();
    LayoutRows();
}

// An index outside the tabs is ignored, as is a call before the first load. Tabs and stack pages
// were added in the same order, so one index selects both.
void RibbonBar::SetActiveCategory(int index)
{
    if (!band || index < 0 || index >= int(tabs.size()))
        return;
    activeCategory = index;
    band->setCurrentIndex(index);
    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->setChecked(int(i) == index);
}

// Once a ribbon is loaded, the bar restyles itself in either case; `recalc` only decides whether
// the frame's RecalcLayout runs too.
void RibbonBar::SetWindows7Look(bool on, bool recalc)
{
    windows7Look = on;
    UpdateApplicationButton();
    if (recalc && frame)
        frame->RecalcLayout();
}

QSize RibbonBar::sizeHint() const
{
    return QSize(400, QuickAccessHeight + TabRowHeight + BandHeight);
}

// As narrow as the rows allow with every panel collapsed.
QSize RibbonBar::minimumSizeHint() const
{
    // The round button takes 44 + 8 = 52 pixels to the left of both rows. In the Windows 7 look
    // the quick access row starts at 0 and the tabs at 56: the button at 2 is 52 wide, and a gap
    // of 2 follows. LayoutRows uses the same numbers and has to change together with this.
    const int left = windows7Look || !applicationButton ? 0 : OrbSize + 8;
    int width = 0;
    if (quickAccessRow)
        width = std::max(width, left + quickAccessRow->minimumSizeHint().width());
    if (tabRow)
        width = std::max(width, (windows7Look ? 56 : left) + tabRow->minimumSizeHint().width());
    // Takes the widest page of all categories, not just the active one, so switching tabs does not
    // change the minimum.
    for (const std::vector<RibbonPanel*>& panels : categoryPanels) {
        std::vector<RibbonPanel::Size> collapsed(panels.size(), RibbonPanel::Size::Collapsed);
        width = std::max(width, PageWidth(panels, collapsed));
    }
    return QSize(width, sizeHint().height());
}

// `sizes` must hold one entry for each panel, as both are read by the same index. The widths come
// from WidthAt, so a combination can be tried without resizing anything.
int RibbonBar::PageWidth(const std::vector<RibbonPanel*>& panels, const std::vector<RibbonPanel::Size>& sizes)
{
    // Three panels cost 2 * 3 + 2 * 2 = 10 pixels besides their own widths, and an empty page
    // costs 6. The count is cast to int before the subtraction, since an unsigned 0 - 1 would wrap
    // to a huge number.
    int width = 2 * PageMargin + PanelGap * std::max(0, int(panels.size()) - 1);
    for (size_t i = 0; i < panels.size(); ++i)
        width += panels[i]->WidthAt(sizes[i]);
    return width;
}

// The usual ribbon way, from the right: panels turn their large buttons small while that
// makes them narrower, then panels collapse into a button, until the band holds them all.
void RibbonBar::FitPanels()
{
    using Size = RibbonPanel::Size;
    // The pages of inactive categories are fitted as well, so a tab can be opened without another
    // pass.
    for (const std::vector<RibbonPanel*>& panels : categoryPanels) {
        // Starting from large each time lets panels grow again when the bar gets wider.
        std::vector<Size> sizes(panels.size(), Size::Large);
        const int count = int(panels.size());
        // With 300 pixels and three panels, each 120 wide when large and 80 when small, the page
        // needs 370. Turning the right panel small gives 330, the middle one 290, and the loop
        // stops with the left one still large.
        for (int i = count - 1; i >= 0 && PageWidth(panels, sizes) > width(); --i) {
            if (panels[size_t(i)]->WidthAt(Size::Small) < panels[size_t(i)]->WidthAt(Size::Large))
                sizes[size_t(i)] = Size::Small;
        }
        // Starts again at the right end and collapses panels whether they are large or small by
        // now. When the width is still not enough, every panel ends up collapsed.
        for (int i = count - 1; i >= 0 && PageWidth(panels, sizes) > width(); --i)
            sizes[size_t(i)] = Size::Collapsed;
        // Applied only after both passes, so a panel goes straight to its final size.
        for (size_t i = 0; i < panels.size(); ++i)
            panels[i]->SetSize(sizes[i]);
    }
}

// The arguments are not needed: LayoutRows reads the widget's current width and height.
void RibbonBar::OnSize(UINT, int, int)
{
    LayoutRows();
}

// The Office 2007 look puts the round application button across the quick
// access row and the tabs row; the Windows 7 look puts a "File" tab in the tabs row.
void RibbonBar::LayoutRows()
{
    const int left = windows7Look || !applicationButton ? 0 : OrbSize + 8;
    if (quickAccessRow)
        quickAccessRow->setGeometry(left, 0, width() - left, QuickAccessHeight);
    int tabsLeft = left;
    if (applicationButton) {
        if (windows7Look) {
            applicationButton->setGeometry(2, QuickAccessHeight + 1, 52, TabRowHeight - 1);
            tabsLeft = 56;
        } else {
            // 44 pixels from y = 2 end at 46, within the 48 of the two rows.
            applicationButton->setGeometry(4, 2, OrbSize, OrbSize);
        }
        applicationButton->raise();
    }
    if (tabRow)
        tabRow->setGeometry(tabsLeft, QuickAccessHeight, width() - tabsLeft, TabRowHeight);
    // The band gets what the rows leave: 102 pixels at the hinted height of 150.
    if (band)
        band->setGeometry(0, QuickAccessHeight + TabRowHeight, width(), height() - QuickAccessHeight - TabRowHeight);
    FitPanels();
}

bool RibbonBar::OnEraseBkgnd(QPainter& painter)
{
    const VisualManager::Colours& colours = VisualManager::GetColours();
    const int bandTop = QuickAccessHeight + TabRowHeight;
    QLinearGradient top(0, 0, 0, bandTop);
    top.setColorAt(0, colours.tabRow.lighter(112));
    top.setColorAt(1, colours.tabRow);
    painter.fillRect(QRect(0, 0, width(), bandTop), top);
    QLinearGradient body(0, bandTop, 0, height());
    // The gradient starts with the same lighter(104) colour that ApplyColours gives the checked
    // tab, so the tab matches the top of its page. The two have to change together.
    body.setColorAt(0, colours.band.lighter(104));
    body.setColorAt(1, colours.band.darker(104));
    painter.fillRect(QRect(0, bandTop, width(), height() - bandTop), body);
    painter.setPen(colours.bandBorder);
    painter.drawLine(0, bandTop, width(), bandTop);
    painter.drawLine(0, height() - 1, width(), height() - 1);
    return true;
}

// Rebuilds the whole style sheet from the current colours and look. It runs at creation, whenever
// the application button is updated and on a change of look. Before the first load there are no
// panels to measure, and only the sheet is set.
void RibbonBar::ApplyColours()
{
    const VisualManager::Colours& c = VisualManager::GetColours();
    // The button is either a tab with rounded upper corners or a circle, made by a radius of half
    // its 44 pixels. In the round form the first arg puts 22 into %1 and the second fills %2 to %6
    // with colours.
    const QString orb = windows7Look
        ? QStringLiteral("QToolButton#ribbonApplicationButton { background: %1; color: %2; border: 1px solid %3;"
                         " border-top-left-radius: 3px; border-top-right-radius: 3px; border-bottom: none; font-weight: bold; }"
                         "QToolButton#ribbonApplicationButton:hover { background: %4; }")
              .arg(Css(c.applicationButton), Css(c.applicationButtonText), Css(c.applicationButton.darker(130)),
                  Css(c.applicationButton.lighter(115)))
        : QStringLiteral("QToolButton#ribbonApplicationButton { border-radius: %1px; border: 1px solid %2;"
                         " background: qradialgradient(cx:0.5, cy:0.35, radius:0.7, fx:0.5, fy:0.25, stop:0 %3, stop:1 %4);"
                         " color: %5; font-weight: bold; }"
                         "QToolButton#ribbonApplicationButton:hover { border-color: %6; }"
                         "QToolButton#ribbonApplicationButton::menu-indicator { image: none; }")
              .arg(OrbSize / 2)
              .arg(Css(c.applicationButton.darker(140)), Css(c.applicationButton.lighter(160)), Css(c.applicationButton),
                  Css(c.applicationButtonText), Css(c.buttonHover.darker(110)));
    // The first arg call fills %1 to %9, the second the remaining %10 to %12, in the order of the
    // arguments. An inserted colour is a # with hex digits and holds no percent sign, so the
    // second call cannot take it for a place marker.
    const QString sheet =
        QStringLiteral(
            "QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 1px 3px; background: transparent; color: %1; }"
            "QToolButton:hover { background: %2; border-color: %3; }"
            "QToolButton:pressed { background: %4; border-color: %5; }"
            "QToolButton:checked:enabled { background: %6; border-color: %5; }"
            "QToolButton:disabled, QCheckBox:disabled { color: #8d8d8d; }"
            "QToolButton[popupMode=\"1\"] { padding-right: 14px; }"
            "QToolButton::menu-button { border: none; width: 12px; }"
            "QToolButton#ribbonTab { color: %7; border-radius: 0px; border-top-left-radius: 3px; border-top-right-radius: 3px;"
            " padding: 2px 12px; margin-top: 2px; }"
            "QToolButton#ribbonTab:hover { background: %8; border-color: %9; border-bottom-color: transparent; }"
            "QToolButton#ribbonTab:checked { background: %10; color: %11; border: 1px solid %9; border-bottom: 1px solid %10; }"
            // A check box keeps the palette's background: its indicator box is drawn from it.
            "QLabel { color: %1; background: transparent; }"
            "QCheckBox { color: %1; }"
            "QLabel#ribbonPanelCaption { color: %12; }"
            "QFrame#ribbonSeparator { color: %9; }"
            "QLabel#ribbonKeyTip { background: #fdfdf1; color: #202020; border: 1px solid #7f7f7f; border-radius: 2px;"
            " padding: 0px 3px; font-size: 8pt; }")
            .arg(Css(c.windowText), Css(c.buttonHover), Css(c.buttonHover.darker(125)), Css(c.buttonPressed),
                Css(c.buttonPressed.darker(125)), Css(c.buttonChecked), Css(c.tabText), Css(c.tabActive.lighter(103)),
                Css(c.bandBorder))
            .arg(Css(c.band.lighter(104)), Css(c.tabActiveText), Css(c.panelCaptionText));
    // The application button's rules select it by object name, which is more specific than the
    // plain QToolButton rules, so they win where both set a property.
    setStyleSheet(sheet + orb);
    // The style sheet sets the elements' padding: panels measure themselves again.
    for (const std::vector<RibbonPanel*>& panels : categoryPanels) {
        for (RibbonPanel* panel : panels)
            panel->ForgetWidths();
    }
    FitPanels();
    update();
}

void RibbonBar::customEvent(QEvent* event)
{
    // A change of look arrives as a custom event. The base class gets the event as well.
    if (event->type() == VisualManager::LookChangedEvent())
        ApplyColours();
    Window::customEvent(event);
}

// Collects the first level of tips: the application button, the tabs, the tab row's elements and
// the quick access buttons. The tips of panel elements wait in categoryTips until HandleKeyTip
// opens their category.
void RibbonBar::ShowKeyTips()
{
    std::vector<KeyTip> tips;
    if (applicationButton && !definition.applicationKeytip.isEmpty())
        tips.push_back({definition.applicationKeytip, applicationButton});
    for (size_t i = 0; i < tabs.size(); ++i) {
        // The third value marks the tip as that of a tab: HandleKeyTip then opens this category
        // and shows its tips where it would otherwise click the button.
        if (!definition.categories[i].keytip.isEmpty())
            tips.push_back({definition.categories[i].keytip, tabs[i], int(i)});
    }
    for (const RibbonElementDefinition& element : definition.tabElements) {
        const auto found = otherElements.find(element.id);
        if (!element.keytip.isEmpty() && found != otherElements.end())
            tips.push_back({element.keytip, found->second});
    }
    if (quickAccessRow) {
        // The number rises only for buttons that are shown, so a hidden one leaves no gap: with
        // the second of three hidden, the keys are 1 and 2.
        int number = 1;
        for (QToolButton* button : quickAccessRow->findChildren<QToolButton*>()) {
            if (!button->isHidden())
                tips.push_back({QString::number(number++), button});
        }
    }
    ShowTips(std::move(tips));
}

// Takes its own copy of the list. HandleKeyTip passes one stored in categoryTips, which must stay
// unfiltered and without labels for the next time the category is opened.
void RibbonBar::ShowTips(std::vector<KeyTip> tips)
{
    HideKeyTips();
    keyTips = std::move(tips);
    // No tip for what is not shown (an element hidden or inside a collapsed panel).
    std::erase_if(keyTips, [this](const KeyTip& tip) { return !tip.target || !tip.target->isVisibleTo(this); });
    for (KeyTip& tip : keyTips) {
        if (!tip.target)
            continue;
        tip.label = new QLabel(tip.keys, this);
        tip.label->setObjectName(QStringLiteral("ribbonKeyTip"));
        tip.label->adjustSize();
        // The label is centred across the target with its lower edge at the target's: for a target
        // ending at y = 72 and a label 16 high it spans about 56 to 72. The later moveTop moves it
        // up if it would reach below the bar, which would cut it off.
        const QPoint anchor = tip.target->mapTo(this, QPoint(tip.target->width() / 2, tip.target->height()));
        QRect box(QPoint(), tip.label->size());
        box.moveCenter(QPoint(anchor.x(), anchor.y() - box.height() / 2));
        box.moveTop(std::min(box.top(), height() - box.height()));
        tip.label->setGeometry(box);
        tip.label->show();
        tip.label->raise();
    }
}

// Does nothing when no tips are shown, so callers need not ask first.
void RibbonBar::HideKeyTips()
{
    for (KeyTip& tip : keyTips)
        delete tip.label;
    keyTips.clear();
}

// Acts on the first tip whose keys equal `key`, ignoring case, and returns whether there was one.
// A key that fits none leaves the tips as they are. Tips with empty keys are not collected, so a
// key without text, such as Shift, matches nothing.
bool RibbonBar::HandleKeyTip(const QString& key)
{
    for (const KeyTip& tip : keyTips) {
        if (tip.keys.compare(key, Qt::CaseInsensitive) != 0 || !tip.target)
            continue;
        if (tip.category >= 0) {
            // Has to come before ShowTips, which drops tips whose target is hidden: the elements
            // of a page are hidden until it is the stack's current one.
            SetActiveCategory(tip.category);
            ShowTips(categoryTips[size_t(tip.category)]);
            return true;
        }
        // Copied out because HideKeyTips empties keyTips, after which `tip` refers to a destroyed
        // entry.
        QWidget* target = tip.target;
        HideKeyTips();
        // The key counts as used although a disabled element does nothing; the tips are already
        // gone.
        if (!target->isEnabled())
            return true;
        // No clicked handler is connected to this button, so click() would not open its menu.
        // showMenu returns only after the menu has closed.
        if (target == applicationButton)
            applicationButton->showMenu();
        else if (auto* button = dynamic_cast<QAbstractButton*>(target))
            button->click();
        else
            target->setFocus();
        return true;
    }
    return false;
}

// Watches for Alt pressed and released alone, which switches the key tips on or off. `altAlone`
// carries this from the press to the release: in Alt+F the F clears it, so letting go of Alt does
// nothing. Returning true keeps an event from its receiver, false lets it go on.
bool RibbonBar::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter is called for the whole application, also for objects that are not widgets. Only
    // events for widgets in the bar's own window count, so typing in a dialog neither shows the
    // tips nor chooses among them.
    if (!widget || widget->window() != window() || !definition.keytips)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt) {
            // A repeated press clears the flag, so holding Alt until it repeats does not switch
            // the tips.
            altAlone = !key->isAutoRepeat();
            return false;
        }
        altAlone = false;
        if (!AreKeyTipsShown())
            return false;
        // Escape closes the tips at whichever level they are, without going back from a category
        // to the first level.
        if (key->key() == Qt::Key_Escape)
            HideKeyTips();
        else
            HandleKeyTip(key->text());
        return true; // while the tips show, keys choose among them
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && altAlone) {
            altAlone = false;
            if (AreKeyTipsShown())
                HideKeyTips();
            else
                ShowKeyTips();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress:
        // A mouse press during Alt cancels the switch, and it takes down tips already shown. It is
        // still passed on to its widget.
        altAlone = false;
        HideKeyTips();
        return false;
    default:
        return false;
    }
}

} // namespace fw
