#pragma once
// The ribbon across the top of the frame, built from a ribbon definition: a
// quick access toolbar, a row with the application button, the category tabs
// and the tab elements, and under it the band of the active category's panels
// (large buttons with their caption under the icon, columns of small elements,
// each panel captioned at its foot). A band too narrow for its panels shrinks them
// from the right: large buttons become small, then panels collapse into a button
// that opens their content. Every element sends its command through the
// frame and shows the state its enabling handler gives it; elements are found
// by command id. Alt shows the key tips.
//
//   ribbonBar.Create(this);
//   ribbonBar.LoadFromResource(IDR_RIBBON);
//   auto* blur = ribbonBar.FindByID<fw::RibbonSlider>(ID_SLD_BLUR);

#include "platform/framework/ImageStrip.h"
#include "platform/framework/RibbonDefinition.h"
#include "platform/framework/RibbonPanel.h"
#include "platform/framework/Window.h"

#include <QPointer>

#include <map>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace fw {

class FrameWindow;

class RibbonBar : public Window {
public:
    bool Create(FrameWindow* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_RIBBON_BAR);
    // Builds the ribbon from the module's ribbon definition `resourceId`.
    bool LoadFromResource(UINT resourceId);
    bool LoadFromDefinition(const RibbonDefinition& definition);

    // The element of the active categories (panels first, then the application
    // menu, the tab elements and the quick access toolbar) with command `id`.
    QWidget* FindByID(UINT id) const;
    template <class T>
    T* FindByID(UINT id) const
    {
        return dynamic_cast<T*>(FindByID(id));
    }

    int GetCategoryCount() const { return int(tabs.size()); }
    int GetActiveCategory() const { return activeCategory; }
    void SetActiveCategory(int index);

    // The Windows 7 look: a square application button labelled "File".
    void SetWindows7Look(bool on, bool recalc = true);
    bool IsWindows7Look() const { return windows7Look; }

    void ShowKeyTips();
    void HideKeyTips();
    bool AreKeyTipsShown() const { return !keyTips.empty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool OnEraseBkgnd(QPainter& painter) override;
    void OnSize(UINT type, int cx, int cy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    struct KeyTip {
        QString keys;
        QPointer<QWidget> target;
        int category = -1; // a category tab: opens that category's tips
        QLabel* label = nullptr;
    };

    void Clear();
    void BuildQuickAccess();
    void BuildTabRow();
    void BuildCategory(const RibbonCategoryDefinition& category);
    RibbonPanel* BuildPanel(const RibbonPanelDefinition& panel, const ImageStrip& small, const ImageStrip& large,
        std::vector<KeyTip>& tips);
    static QIcon CollapsedIcon(const RibbonPanelDefinition& panel, const ImageStrip& small, const ImageStrip& large);
    static bool IsLargeButton(const RibbonElementDefinition& element);
    QWidget* BuildElement(const RibbonElementDefinition& element, const ImageStrip& small, const ImageStrip& large);
    QToolButton* MakeButton(const RibbonElementDefinition& element, const QIcon& icon);
    void ConnectCommand(QAbstractButton* button, UINT id);
    void ShowCommandState(QWidget* element, UINT id);
    void SetToolTip(QWidget* element, UINT id, const QString& text);
    void RegisterElement(std::multimap<UINT, QWidget*>& map, UINT id, QWidget* element);
    void LayoutRows();
    void FitPanels();
    // The band's width for `panels` at `sizes`.
    static int PageWidth(const std::vector<RibbonPanel*>& panels, const std::vector<RibbonPanel::Size>& sizes);
    QMenu* BuildApplicationMenu();
    void FillApplicationMenu(QMenu* menu);
    void UpdateApplicationButton();
    void ApplyColours();
    void ShowTips(std::vector<KeyTip> tips);
    bool HandleKeyTip(const QString& key);

    FrameWindow* frame = nullptr;
    RibbonDefinition definition;
    std::map<UINT, QIcon> smallIcons; // every command's small image, for the quick access toolbar
    std::multimap<UINT, QWidget*> panelElements; // found first by FindByID
    std::multimap<UINT, QWidget*> otherElements;
    std::vector<std::vector<KeyTip>> categoryTips;
    std::vector<std::vector<RibbonPanel*>> categoryPanels; // owned by their pages
    QWidget* quickAccessRow = nullptr;
    QWidget* tabRow = nullptr;
    QToolButton* applicationButton = nullptr;
    std::vector<QToolButton*> tabs;
    QStackedWidget* band = nullptr;
    int activeCategory = -1;
    bool windows7Look = false;
    bool altAlone = false;
    std::vector<KeyTip> keyTips;
};

} // namespace fw
