/*
 * Checks the main frame's visual styles, help prompt, layout and ribbon controls without opening a
 * document. Tests build a frame on a small application object, send it the commands of its menus
 * and read back the result. The chosen style lives in three places that must agree: the
 * application's look, its stored settings and the static state of the visual manager. The last two
 * outlast a single frame, so tests set or clear them before relying on a starting value.
 */
#include "app/MainFrame.h"
#include "platform/framework/Application.h"
#include "platform/framework/Resources.h"
#include "platform/framework/RibbonColorButton.h"
#include "platform/framework/RibbonSlider.h"
#include "platform/framework/VisualManager.h"
#include "res/AppResources.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

namespace {

using Look = fw::VisualManager::Look;
using Scheme = fw::VisualManager::Office2007Scheme;

// Joins the framework's application, which supplies the settings, with the holder of
// applicationLook, as the frame needs both.
class LookApp : public fw::Application, public CApplicationLookHolder {
public:
    LookApp()
        : Application(QStringLiteral("FotoweldMainFrameTest"))
    {
        SetRegistryKey(QStringLiteral("Quillfield"));
    }
};

class MainFrameTest : public testing::Test {
protected:
    // Runs once, before any test of the suite, because the frame's menus, ribbon and prompt texts
    // are loaded from these resources.
    static void SetUpTestSuite() { resources::InstallAppResources(fw::Resources::Module()); }

    // Settings outlive the application object, so a style stored by an earlier test would hide
    // what a first start does.
    void SetUp() override { application.GetSettings().RemoveEntry(QStringLiteral("Workspace"), lookEntry); }

    std::unique_ptr<CMainFrame> MakeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(application);
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not
        // compile in a function that returns one.
        EXPECT_TRUE(frame->LoadFrame(IDR_MAINFRAME, nullptr));
        return frame;
    }

    void StoreLook(int style) { application.WriteInt(lookEntry, style); }
    // Gives -1 when nothing is stored, which is no style's id.
    int StoredLook() { return application.GetInt(lookEntry, -1); }

    // The style ids whose menu entry carries the radio mark.
    static std::vector<UINT> MarkedStyles(CMainFrame& frame)
    {
        std::vector<UINT> marked;
        // Covers both ends of the range and collects every marked entry, so comparing with a
        // single-element vector also proves that no second style is marked.
        for (UINT id = ID_VIEW_APPLOOK_FIRST; id <= ID_VIEW_APPLOOK_LAST; ++id) {
            const fw::CommandState state = frame.QueryCommandState(id);
            EXPECT_TRUE(state.IsEnabled()) << id;
            if (state.IsRadio() && state.GetCheck() == 1)
                marked.push_back(id);
        }
        return marked;
    }

    const QString lookEntry = QStringLiteral("ApplicationLook");
    LookApp application;
};

TEST_F(MainFrameTest, FirstStartUsesAquaStyleAndStoresIt)
{
    auto frame = MakeFrame();
    EXPECT_EQ(application.applicationLook, ID_VIEW_APPLOOK_OFF_2007_AQUA);
    EXPECT_EQ(MarkedStyles(*frame), std::vector<UINT>{ID_VIEW_APPLOOK_OFF_2007_AQUA});
    EXPECT_EQ(fw::VisualManager::GetLook(), Look::Office2007);
    EXPECT_EQ(fw::VisualManager::GetOffice2007Scheme(), Scheme::Aqua);
    EXPECT_EQ(StoredLook(), int(ID_VIEW_APPLOOK_OFF_2007_AQUA));
}

TEST_F(MainFrameTest, ChosenStyleIsStoredAndSurvivesANewFrame)
{
    auto frame = MakeFrame();
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_APPLOOK_VS_2005));
    EXPECT_EQ(StoredLook(), int(ID_VIEW_APPLOOK_VS_2005));
    EXPECT_EQ(MarkedStyles(*frame), std::vector<UINT>{ID_VIEW_APPLOOK_VS_2005});
    frame.reset();
    // With the frame gone and this field cleared, the next frame can get the style only from the
    // settings.
    application.applicationLook = 0;

    auto next = MakeFrame();
    EXPECT_EQ(application.applicationLook, ID_VIEW_APPLOOK_VS_2005);
    EXPECT_EQ(MarkedStyles(*next), std::vector<UINT>{ID_VIEW_APPLOOK_VS_2005});
    EXPECT_EQ(fw::VisualManager::GetLook(), Look::VisualStudio2005);
}

TEST_F(MainFrameTest, Windows7StyleSwitchesTheRibbonLookAndAnyOtherStyleBack)
{
    auto frame = MakeFrame();
    EXPECT_FALSE(frame->GetRibbonBar().IsWindows7Look());
    frame->SendCommand(ID_VIEW_APPLOOK_WINDOWS_7);
    EXPECT_TRUE(frame->GetRibbonBar().IsWindows7Look());
    frame->SendCommand(ID_VIEW_APPLOOK_OFF_2007_BLACK);
    EXPECT_FALSE(frame->GetRibbonBar().IsWindows7Look());
}

TEST_F(MainFrameTest, StoredStyleOutsideTheRangeMarksNoEntry)
{
    // The scheme is static state shared by all tests. Setting Silver first shows that an unknown
    // style leaves it alone, as the Aqua default would overwrite it.
    fw::VisualManager::SetOffice2007Scheme(Scheme::Silver);
    // Lies outside the range of the style commands, whose ids in the table below run from 205 to
    // 219.
    StoreLook(300);
    auto frame = MakeFrame();
    EXPECT_TRUE(MarkedStyles(*frame).empty());
    EXPECT_EQ(fw::VisualManager::GetLook(), Look::Office2007);
    EXPECT_EQ(fw::VisualManager::GetOffice2007Scheme(), Scheme::Silver);
}

struct StyleCase {
    const char* name;
    friend void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }
    UINT style;
    Look look;
    std::optional<Scheme> scheme; // none: the scheme in use stays
};

class VisualStyleTest : public MainFrameTest, public testing::WithParamInterface<StyleCase> {};

TEST_P(VisualStyleTest, InstallsItsLook)
{
    auto frame = MakeFrame();
    // Puts a known scheme in place. A style without one must leave it, so Windows2000 is expected
    // to end with Blue, while Office2007Black ends with Black.
    frame->SendCommand(ID_VIEW_APPLOOK_OFF_2007_BLUE);
    ASSERT_TRUE(frame->SendCommand(GetParam().style));
    EXPECT_EQ(fw::VisualManager::GetLook(), GetParam().look);
    EXPECT_EQ(fw::VisualManager::GetOffice2007Scheme(), GetParam().scheme.value_or(Scheme::Blue));
}

// The ids are written as numbers, because those numbers are what the settings hold: renumbering
// the constants would give a stored choice another meaning, and this table would then fail.
INSTANTIATE_TEST_SUITE_P(Styles, VisualStyleTest,
    testing::Values(StyleCase{"Windows2000", 205, Look::Windows2000, {}},
        StyleCase{"OfficeXP", 206, Look::OfficeXP, {}}, StyleCase{"WindowsXP", 207, Look::WindowsXP, {}},
        StyleCase{"Office2003", 208, Look::Office2003, {}},
        StyleCase{"VisualStudio2005", 209, Look::VisualStudio2005, {}},
        StyleCase{"VisualStudio2008", 210, Look::VisualStudio2008, {}},
        StyleCase{"Office2007CurrentScheme", 212, Look::Office2007, {}},
        StyleCase{"Office2007Blue", 215, Look::Office2007, Scheme::Blue},
        StyleCase{"Office2007Black", 216, Look::Office2007, Scheme::Black},
        StyleCase{"Office2007Silver", 217, Look::Office2007, Scheme::Silver},
        StyleCase{"Office2007Aqua", 218, Look::Office2007, Scheme::Aqua},
        StyleCase{"Windows7", 219, Look::Windows7, {}}),
    [](const testing::TestParamInfo<StyleCase>& info) { return info.param.name; });

TEST_F(MainFrameTest, HelpPromptStartsWithTheFirstStepAndFollowsWhileHidden)
{
    auto frame = MakeFrame();
    fw::CaptionBar& bar = frame->GetHelpPromptBar();
    EXPECT_EQ(frame->GetHelpPrompt(), int(IDS_PROMPT_SELECT_IMAGES));
    EXPECT_EQ(bar.GetText(), "Select the primary (left) and secondary (right) images to load ...");
    EXPECT_EQ(frame->QueryCommandState(ID_VIEW_CAPTION_BAR).GetCheck(), 1);

    ASSERT_TRUE(frame->SendCommand(ID_VIEW_CAPTION_BAR));
    // isHidden reports the bar's own state; isVisible would also depend on the frame being on
    // screen.
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(frame->QueryCommandState(ID_VIEW_CAPTION_BAR).GetCheck(), 0);
    // Changed while the bar is hidden; the new prompt must be there once the bar is shown again.
    frame->SetHelpPrompt(IDS_PROMPT_MERGE);

    ASSERT_TRUE(frame->SendCommand(ID_VIEW_CAPTION_BAR));
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(frame->QueryCommandState(ID_VIEW_CAPTION_BAR).GetCheck(), 1);
    EXPECT_EQ(frame->GetHelpPrompt(), int(IDS_PROMPT_MERGE));
    EXPECT_EQ(bar.GetText(), "When you have four or more points, click Merge to see a composite image ...");
}

TEST_F(MainFrameTest, HiddenHelpPromptGivesItsHeightToTheWorkspace)
{
    auto frame = MakeFrame();
    // Declared after the frame and so destroyed before it. The other way round, the frame would
    // delete its child window, which lives on the stack.
    fw::Window workspace;
    // The id of the first pane marks this window as the one that receives the area left over by
    // the bars.
    workspace.Create({}, WS_CHILD | WS_VISIBLE, QRect(), frame.get(), AFX_IDW_PANE_FIRST);
    frame->resize(800, 600);
    frame->RecalcLayout();
    // QRect::bottom() is the last row inside the rectangle: a bar at top 0 with height 100 ends at
    // 99, and the next window starts at 100. Hence the + 1 in the comparisons.
    const int ribbonBottom = frame->GetRibbonBar().geometry().bottom();
    const int barBottom = frame->GetHelpPromptBar().geometry().bottom();
    // If the bar took no height, both layouts would be the same and the test would show nothing.
    ASSERT_GT(barBottom, ribbonBottom);
    EXPECT_EQ(workspace.geometry().top(), barBottom + 1);

    // No RecalcLayout follows here, so the command itself has to lay out the frame again.
    frame->SendCommand(ID_VIEW_CAPTION_BAR);
    EXPECT_EQ(workspace.geometry().top(), ribbonBottom + 1);
    frame->SendCommand(ID_VIEW_CAPTION_BAR);
    EXPECT_EQ(workspace.geometry().top(), barBottom + 1);
}

TEST_F(MainFrameTest, SlidersStartInTheMiddleAndOnlyTheBlurSliderHasATooltip)
{
    auto frame = MakeFrame();
    auto* crossfade = frame->GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_CROSSFADE);
    auto* blur = frame->GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_BLUR);
    // A slider missing from the ribbon ends the test here, before the loop would dereference it.
    ASSERT_NE(crossfade, nullptr);
    ASSERT_NE(blur, nullptr);
    for (const fw::RibbonSlider* slider : {crossfade, blur}) {
        EXPECT_EQ(slider->GetPos(), 50);
        EXPECT_EQ(slider->GetRangeMin(), 0);
        EXPECT_EQ(slider->GetRangeMax(), 100);
    }
    EXPECT_TRUE(crossfade->toolTip().isEmpty());
    EXPECT_TRUE(blur->toolTip().contains("Blur size")) << blur->toolTip().toStdString();
}

TEST_F(MainFrameTest, MarkerColourStartsLightGreen)
{
    auto frame = MakeFrame();
    auto* colour = frame->GetRibbonBar().FindByID<fw::RibbonColorButton>(ID_BTN_MARKER_COLOUR);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetColor(), RGB(128, 255, 128));
}

} // namespace
