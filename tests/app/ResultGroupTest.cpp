// The ribbon's result group: the blend mode chosen where the result shows enables the
// controls that tune it, the prompt names them, and each choice is one step of the project.

#include "tests/app/AppFixture.h"

#include "compose/ResultRecipe.h"
#include "res/Resource.h"

#include <opencv2/core.hpp>

#include <ostream>
#include <string>

namespace apptest {
namespace {

struct BlendCase {
    const char* name;
    friend void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }
    UINT id;
    compose::BlendMode mode;
    bool blur; // the blur slider tunes it
    bool edge; // the edge width and Seam tune it
    UINT prompt;
};

const BlendCase blendCases[] = {
    {"Feather", ID_BTN_BLEND_FEATHER, compose::BlendMode::Feather, true, false, IDS_PROMPT_SAVE},
    {"SoftEdge", ID_BTN_BLEND_SOFT, compose::BlendMode::SoftEdge, false, true, IDS_PROMPT_SAVE_EDGE},
    {"MultiBand", ID_BTN_BLEND_MULTIBAND, compose::BlendMode::MultiBand, false, true, IDS_PROMPT_SAVE_EDGE},
    {"Gradient", ID_BTN_BLEND_GRADIENT, compose::BlendMode::Gradient, false, false, IDS_PROMPT_SAVE_GRADIENT},
};
const UINT modeIds[] = {ID_BTN_BLEND_FEATHER, ID_BTN_BLEND_SOFT, ID_BTN_BLEND_MULTIBAND, ID_BTN_BLEND_GRADIENT};

class ResultGroupTest : public AppFixture, public testing::WithParamInterface<BlendCase> {
protected:
    int Checked(UINT id) const { return Frame().QueryCommandState(id).GetCheck(); }
    const cv::Mat& Result() const { return application->pViewComposite->compositeControl.GetResultImage(); }
};

TEST_P(ResultGroupTest, TheModeEnablesWhatTunesItAndIsOneStepOfTheProject)
{
    const BlendCase& blend = GetParam();
    Start();
    // A project from before the options: Feather. Every case starts from another mode.
    ASSERT_NE(application->OpenDocumentFile(WriteFile("p.fotoweld", ProjectBytes(ImageProject(4, true)))), nullptr);
    ASSERT_TRUE(Frame().SendCommand(ID_BTN_COMPOSITE));
    const UINT start = blend.id == ID_BTN_BLEND_GRADIENT ? ID_BTN_BLEND_SOFT : ID_BTN_BLEND_GRADIENT;
    ASSERT_TRUE(Frame().SendCommand(start));
    const compose::BlendMode before = application->resultRecipe.mode;
    const cv::Mat shownBefore = Result().clone();
    SaveAs("started.fotoweld");
    ASSERT_FALSE(Document().IsModified());

    ASSERT_TRUE(Frame().SendCommand(blend.id));
    Frame().RefreshCommandStates();

    EXPECT_EQ(application->resultRecipe.mode, blend.mode);
    for (const UINT id : modeIds)
        EXPECT_EQ(Checked(id), id == blend.id ? 1 : 0) << id;
    EXPECT_EQ(Enabled(ID_SLD_BLUR), blend.blur);
    EXPECT_EQ(Enabled(ID_SLD_EDGE), blend.edge);
    EXPECT_EQ(Enabled(ID_BTN_SEAM), blend.edge);
    EXPECT_TRUE(Enabled(ID_BTN_MATCH_TONES));
    EXPECT_EQ(Prompt(), int(blend.prompt));
    EXPECT_GT(cv::norm(Result(), shownBefore, cv::NORM_L1), 0.0) << "the result is composed again";
    EXPECT_TRUE(Document().IsModified());

    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    Frame().RefreshCommandStates();
    EXPECT_EQ(application->resultRecipe.mode, before) << "one step of the history";
    EXPECT_EQ(Checked(blend.id), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ResultGroupTest, testing::ValuesIn(blendCases),
    [](const testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace apptest
