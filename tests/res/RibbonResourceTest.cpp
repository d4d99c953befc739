/*
 * Checks the ribbon definition that the application builds from its XML, together with the command
 * strings that go with it. The XML is parsed once, on first use, and the tests read that one
 * result, mostly through its first category, Home. They pin down the order of the panels, the
 * texts, pictures and start values of elements, and what lies outside the tabs. Two sweeps over
 * the elements then look for missing or clashing key tips and for missing descriptions and
 * tooltips.
 */
#include "platform/framework/Resources.h"
#include "platform/framework/RibbonDefinition.h"
#include "res/AppResources.h"
#include "res/Resource.h"
#include "res/RibbonResource.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Kind = fw::RibbonElementDefinition::Kind;

// Parses on the first call and keeps the result for the tests after it. A parse error is reported
// once, with its text, and an empty definition takes the ribbon's place, so later tests fail on
// their own checks instead of reading an empty optional.
const fw::RibbonDefinition& Ribbon()
{
    static const fw::RibbonDefinition ribbon = [] {
        QString error;
        const auto parsed = fw::RibbonDefinition::Parse(resources::RibbonXml(), &error);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return a definition.
        EXPECT_TRUE(parsed.has_value()) << error.toStdString();
        return parsed.value_or(fw::RibbonDefinition{});
    }();
    return ribbon;
}

// The first category, whatever its name. Without categories it is a static empty one, so the
// returned reference stays valid and loops over its panels simply do nothing.
const fw::RibbonCategoryDefinition& Home()
{
    static const fw::RibbonCategoryDefinition empty;
    return Ribbon().categories.empty() ? empty : Ribbon().categories.front();
}

// Holds copies, so a result does not depend on the definition it was found in.
struct Found {
    QString panel;
    fw::RibbonElementDefinition element;
};

// Returns the first match in panel order, or nothing when no panel has the id.
std::optional<Found> FindInHome(UINT id)
{
    for (const fw::RibbonPanelDefinition& panel : Home().panels) {
        for (const fw::RibbonElementDefinition& element : panel.elements) {
            // Separators and labels are passed over even if their id matches, so the result is a
            // control that can be operated.
            if (element.id == id && element.kind != Kind::Separator && element.kind != Kind::Label)
                return Found{panel.name, element};
        }
    }
    return std::nullopt;
}

// One word per element: its kind and its id or text, so a panel reads as a line.
std::string Describe(const fw::RibbonElementDefinition& element)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added. The return after the switch serves values outside the
    // enumeration.
    switch (element.kind) {
    case Kind::Button: return "button " + std::to_string(element.id);
    case Kind::Separator: return "separator";
    case Kind::Slider: return "slider " + std::to_string(element.id);
    case Kind::Label: return "label " + element.text.toStdString();
    case Kind::ColorButton: return "colour " + std::to_string(element.id);
    case Kind::CheckBox: return "check " + std::to_string(element.id);
    }
    return {};
}

TEST(RibbonResourceTest, HomePanelsHoldTheirElementsInWorkflowOrder)
{
    // Has to hold first: Home() is just the first category.
    ASSERT_EQ(Ribbon().categories.size(), 1u);
    EXPECT_EQ(Home().name, "Home");
    EXPECT_EQ(Home().keytip, "H");
    EXPECT_EQ(Home().smallImages, IDB_HOME_SMALL);
    EXPECT_EQ(Home().largeImages, IDB_HOME_LARGE);

    // The ids are written as numbers and not through the constants of Resource.h, so this table
    // pins the values in the definition. Renumbering a command means changing it here too.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {"Select images", {"button 32771", "separator", "button 32772"}},
        {"Mark and merge images",
            {"button 32778", "button 32777", "colour 32779", "button 32795", "button 32796", "button 32773",
                "separator", "button 32775"}},
        {"Composite image",
            {"button 32781", "button 32782", "button 32783", "button 32856", "button 32842", "slider 32820", "label Brush",
                "separator", "slider 32786", "label Adjust crossfade", "check 32870", "separator", "button 32774",
                "separator", "button 32776"}},
        {"Save results",
            {"check 32850", "check 32851", "check 32852", "check 32855", "check 32791", "separator", "slider 32785",
                "label Adjust blur size", "separator", "slider 32854", "label Edge width", "check 32853", "separator", "slider 32797", "label JPEG quality", "button 32784"}},
        {"View", {"check 221", "check 32840", "check 32841"}},
    };
    // Stops the test on a different number of panels, because the loop indexes both lists with the
    // same i.
    ASSERT_EQ(Home().panels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const fw::RibbonPanelDefinition& panel = Home().panels[i];
        EXPECT_EQ(panel.name.toStdString(), expected[i].first);
        std::vector<std::string> elements;
        for (const fw::RibbonElementDefinition& element : panel.elements)
            elements.push_back(Describe(element));
        // Whole lists are compared, so an extra, a missing or a moved element fails, separators
        // and labels included.
        EXPECT_EQ(elements, expected[i].second) << expected[i].first;
        // Only View is expected to have a picture for its collapsed state, index 2. The other
        // panels hold -1.
        EXPECT_EQ(panel.collapsedImage, panel.name == "View" ? 2 : -1) << expected[i].first;
    }
}

struct ElementCase {
    const char* name;
    friend void PrintTo(const ElementCase& c, std::ostream* os) { *os << c.name; }
    UINT id;
    const char* panel;
    Kind kind;
    // Empty for the sliders, whose wording stands in a separate label element next to them.
    const char* text;
    // `small` and `large` are indexes into the category's two image strips, where -1 stands for no
    // picture of that size.
    int small;
    int large;
};

class HomeElementTest : public testing::TestWithParam<ElementCase> {};

TEST_P(HomeElementTest, HasItsPanelTextAndImages)
{
    const ElementCase& expected = GetParam();
    const auto found = FindInHome(expected.id);
    // Stops here for an unknown id, since the checks below read through the optional.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->panel, expected.panel);
    EXPECT_EQ(found->element.kind, expected.kind);
    EXPECT_EQ(found->element.text, expected.text);
    EXPECT_EQ(found->element.smallImage, expected.small);
    EXPECT_EQ(found->element.largeImage, expected.large);
    // Every large picture is a button that stays large however narrow the frame.
    EXPECT_EQ(found->element.alwaysLarge, expected.large >= 0);
}

// Covers part of the Home elements in detail; the panel test above lists the rest by kind and id.
// Two commands share the text "Clear" and small picture 0, so only id and panel tell them apart.
// The names become part of the test names and have to be unique, made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Home, HomeElementTest,
    testing::Values(ElementCase{"Primary", ID_BTN_PRIMARY, "Select images", Kind::Button, "Primary", -1, 0},
        ElementCase{"Secondary", ID_BTN_SECONDARY, "Select images", Kind::Button, "Secondary", -1, 3},
        ElementCase{"Remove", ID_BTN_REMOVE, "Mark and merge images", Kind::Button, "Remove", 1, -1},
        ElementCase{"ClearMarkers", ID_BTN_CLEAR_MARKERS, "Mark and merge images", Kind::Button, "Clear", 0, -1},
        ElementCase{"MarkerColour", ID_BTN_MARKER_COLOUR, "Mark and merge images", Kind::ColorButton, "Colour", 2,
            -1},
        ElementCase{"FindPairs", ID_BTN_FIND_PAIRS, "Mark and merge images", Kind::Button, "Find pairs", -1, 6},
        ElementCase{"RefinePairs", ID_BTN_REFINE_PAIRS, "Mark and merge images", Kind::Button, "Refine pairs", -1,
            7},
        ElementCase{"Merge", ID_BTN_MERGE, "Mark and merge images", Kind::Button, "Merge", -1, 1},
        ElementCase{"UndoMerge", ID_BTN_BACK_MARKER, "Mark and merge images", Kind::Button, "Undo merge", -1, 4},
        ElementCase{"Paint", ID_BTN_PAINT, "Composite image", Kind::Button, "Paint", 3, -1},
        ElementCase{"Erase", ID_BTN_ERASE, "Composite image", Kind::Button, "Erase", 4, -1},
        ElementCase{"ClearPeephole", ID_BTN_CLEAR_PEEPHOLE, "Composite image", Kind::Button, "Clear", 0, -1},
        ElementCase{"MatchTones", ID_BTN_MATCH_TONES, "Save results", Kind::CheckBox, "Match tones", -1, -1},
        ElementCase{"Crossfade", ID_SLD_CROSSFADE, "Composite image", Kind::Slider, "", -1, -1},
        ElementCase{"ShowResult", ID_BTN_COMPOSITE, "Composite image", Kind::Button, "Show result", -1, 2},
        ElementCase{"UndoResult", ID_BTN_BACK_COMPOSITE, "Composite image", Kind::Button, "Undo result", -1, 4},
        ElementCase{"Blur", ID_SLD_BLUR, "Save results", Kind::Slider, "", -1, -1},
        ElementCase{"SaveResult", ID_BTN_SAVE_RESULT, "Save results", Kind::Button, "Save result", -1, 5},
        ElementCase{"HelpPrompt", ID_VIEW_CAPTION_BAR, "View", Kind::CheckBox, "Help prompt", -1, -1}),
    [](const testing::TestParamInfo<ElementCase>& info) { return info.param.name; });

TEST(RibbonResourceTest, SlidersAndColourButtonStartWhereTheWorkflowExpects)
{
    for (UINT id : {ID_SLD_CROSSFADE, ID_SLD_BLUR}) {
        const auto slider = FindInHome(id);
        ASSERT_TRUE(slider.has_value());
        EXPECT_EQ(slider->element.width, 100);
        EXPECT_EQ(slider->element.minimum, 0);
        EXPECT_EQ(slider->element.maximum, 100);
        // Halfway between the minimum of 0 and the maximum of 100.
        EXPECT_EQ(slider->element.position, 50);
    }
    const auto colour = FindInHome(ID_BTN_MARKER_COLOUR);
    ASSERT_TRUE(colour.has_value());
    EXPECT_EQ(colour->element.colour, RGB(128, 255, 128));
    EXPECT_EQ(colour->element.boxSize, 22);
    // Compared as an optional because black is the value 0: a definition without an automatic
    // colour must not pass for one whose automatic colour is black.
    EXPECT_EQ(colour->element.automaticColour, std::optional<COLORREF>(RGB(0, 0, 0)));
    // Only the presence of the two texts is checked, so their wording can change without touching
    // this test.
    EXPECT_FALSE(colour->element.automaticText.isEmpty());
    EXPECT_FALSE(colour->element.otherText.isEmpty());
    EXPECT_EQ(FindInHome(ID_VIEW_CAPTION_BAR)->element.keytip, "P");
}

TEST(RibbonResourceTest, ApplicationButtonQuickAccessAndTabElements)
{
    const fw::RibbonDefinition& ribbon = Ribbon();
    EXPECT_TRUE(ribbon.tooltips);
    EXPECT_TRUE(ribbon.descriptions);
    EXPECT_TRUE(ribbon.keytips);
    EXPECT_EQ(ribbon.tabImages, IDB_TAB_BUTTONS);
    EXPECT_EQ(ribbon.applicationKeytip, "F");
    EXPECT_EQ(ribbon.applicationImage, IDB_MAIN);
    EXPECT_EQ(ribbon.applicationSmallImages, IDB_FILE_SMALL);
    EXPECT_EQ(ribbon.applicationLargeImages, IDB_FILE_LARGE);

    // Id, text, small picture and large picture of each entry, in menu order. The & marks the
    // letter that works as the mnemonic and is part of the stored text.
    const std::vector<std::tuple<UINT, QString, int, int>> menu{{ID_FILE_NEW, "&New", 0, 0},
        {ID_FILE_OPEN, "&Open...", 1, 1}, {ID_FILE_SAVE, "&Save", 2, 2}, {ID_FILE_SAVE_AS, "Save &As...", 3, 3}};
    ASSERT_EQ(ribbon.applicationItems.size(), menu.size());
    for (size_t i = 0; i < menu.size(); ++i) {
        const fw::RibbonElementDefinition& item = ribbon.applicationItems[i];
        EXPECT_EQ(std::tuple(item.id, item.text, item.smallImage, item.largeImage), menu[i]);
    }
    ASSERT_EQ(ribbon.applicationBottomItems.size(), 1u);
    const fw::RibbonElementDefinition& exit = ribbon.applicationBottomItems.front();
    // Small picture 10 is the last of the 11 in the small file strip. -1 says there is no large
    // one.
    EXPECT_EQ(std::tuple(exit.id, exit.text, exit.smallImage, exit.largeImage),
        std::tuple(ID_APP_EXIT, QString("E&xit"), 10, -1));
    EXPECT_EQ(ribbon.recentLabel, "Recent Documents");
    EXPECT_EQ(ribbon.recentWidth, 300);

    // Order counts here, as the list is compared as a whole.
    EXPECT_EQ(ribbon.quickAccess, (std::vector<UINT>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_EDIT_UNDO, ID_EDIT_REDO,
                                      ID_FILE_PRINT_DIRECT}));
    // Undo and Redo have no other element to take a picture from.
    EXPECT_EQ(ribbon.quickAccessImages, (std::map<UINT, int>{{ID_EDIT_UNDO, 5}, {ID_EDIT_REDO, 6}}));
    ASSERT_EQ(ribbon.tabElements.size(), 1u);
    EXPECT_EQ(ribbon.tabElements.front().id, ID_APP_ABOUT);
    EXPECT_EQ(ribbon.tabElements.front().keytip, "A");
    EXPECT_EQ(ribbon.tabElements.front().smallImage, 0);
}

// After Alt and H, one key reaches each command of the Home tab.
TEST(RibbonResourceTest, EveryHomeCommandHasAKeyTipOfItsOwn)
{
    // Keys are collected over all panels and not per panel, because the tips of the whole tab
    // compete with each other.
    std::set<QString> taken;
    for (const fw::RibbonPanelDefinition& panel : Home().panels) {
        for (const fw::RibbonElementDefinition& element : panel.elements) {
            // Elements without an id are not commands and need no key.
            if (element.id == 0)
                continue;
            EXPECT_EQ(element.keytip.size(), 1) << Describe(element);
            // insert reports false when the key is already taken. Upper case makes "p" and "P"
            // count as the same key.
            EXPECT_TRUE(taken.insert(element.keytip.toUpper()).second) << Describe(element) << " " << element.keytip.toStdString();
        }
    }
    // Guards against passing on nothing: with an empty Home category the loops above would not
    // check a single element.
    EXPECT_GT(taken.size(), 15u);
}

// Tooltips come from the string of each element's id: "description\ntooltip".
TEST(RibbonResourceTest, EveryCommandButTheCrossfadeSliderHasADescriptionAndTooltip)
{
    fw::Resources resources;
    resources::InstallAppResources(resources);
    // Gathers the ids from the application menu, its bottom row, the tab row and the Home panels,
    // so that one loop can check them alike. Quick access commands are not added from their own
    // list.
    std::vector<UINT> ids;
    for (const auto& items : {Ribbon().applicationItems, Ribbon().applicationBottomItems, Ribbon().tabElements}) {
        for (const fw::RibbonElementDefinition& item : items)
            ids.push_back(item.id);
    }
    for (const fw::RibbonPanelDefinition& panel : Home().panels) {
        for (const fw::RibbonElementDefinition& element : panel.elements) {
            if (element.id != 0 && element.id != ID_SLD_CROSSFADE)
                ids.push_back(element.id);
        }
    }
    for (UINT id : ids) {
        const QString text = resources.strings.Get(id);
        // Field 0 is the part before the line break and field 1 the part after it. For "Adjust the
        // size of the blur\nBlur size" these are the sentence and "Blur size".
        EXPECT_FALSE(fw::StringTable::Field(text, 0).isEmpty()) << id;
        EXPECT_FALSE(fw::StringTable::Field(text, 1).isEmpty()) << id;
    }
    // Backs the exception made above: the slider is left out because it has no string at all. If
    // it is given one, this line fails and the exception can go.
    EXPECT_FALSE(resources.strings.Contains(ID_SLD_CROSSFADE));
    // One string compared in full, which fixes the order of description and tooltip that the loop
    // cannot tell apart.
    EXPECT_EQ(resources.strings.Get(ID_SLD_BLUR), "Adjust the size of the blur\nBlur size");
}

} // namespace
