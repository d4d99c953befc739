/*
 * Exercises a ribbon in a running test application and checks what reaches the frame. The fixture
 * starts the application; the RibbonTest cases then find controls in frame->ribbon, mostly by
 * command ID, and click them or send keys to the active view. Handlers registered in TestFrame
 * count runs or record positions, which the tests compare with the state of the controls. Enabled
 * and checked states come from update handlers, so several tests call RefreshCommandStates first.
 * The last two suites test the definition parser and the image strip without the fixture.
 */
#include "tests/platform/framework/TestAppFixture.h"

#include "platform/framework/ImageStrip.h"
#include "platform/framework/RibbonColorButton.h"
#include "platform/framework/RibbonDefinition.h"
#include "platform/framework/RibbonPanel.h"
#include "platform/framework/RibbonSlider.h"
#include "platform/framework/VisualManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

namespace fwtest {
namespace {

class RibbonTest : public TestAppFixture {
protected:
    void SetUp() override
    {
        // A fatal assertion leaves just the function it stands in, so without this check a failed
        // start would go on to use an application that did not start.
        ASSERT_NO_FATAL_FAILURE(TestAppFixture::SetUp());
        frame = app->Frame();
        frame->resize(1100, 600);
    }

    fw::RibbonBar& Ribbon() { return frame->ribbon; }

    // Delivers the key straight to the active view and returns after it is handled, so a test can
    // check the result on the next line. Accelerators and key tips therefore have to work from
    // keys that the view receives.
    void SendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent event(type, key, modifiers, text);
        QApplication::sendEvent(frame->GetActiveView(), &event);
    }

    TestFrame* frame = nullptr;
};

TEST_F(RibbonTest, DisabledCommandDisablesItsButtonAndItsAccelerator)
{
    auto* merge = Ribbon().FindByID<QToolButton>(ID_TEST_COMMAND);
    ASSERT_NE(merge, nullptr);
    EXPECT_TRUE(merge->isEnabled());

    frame->commandEnabled = false;
    // The flag reaches the button through TestFrame's update handler, which reads it when the
    // states are refreshed.
    frame->RefreshCommandStates();
    EXPECT_FALSE(merge->isEnabled());
    SendKey(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier);
    merge->click();
    EXPECT_EQ(frame->commandRuns, 0);

    frame->commandEnabled = true;
    frame->RefreshCommandStates();
    EXPECT_TRUE(merge->isEnabled());
    SendKey(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier);
    merge->click();
    EXPECT_EQ(frame->commandRuns, 2);
}

TEST_F(RibbonTest, CommandsWithoutHandlerAreDisabledOnTheRibbon)
{
    frame->RefreshCommandStates();
    EXPECT_FALSE(Ribbon().FindByID<QToolButton>(32771)->isEnabled());
    EXPECT_FALSE(Ribbon().FindByID<QToolButton>(ID_FILE_PRINT_DIRECT)->isEnabled());
    EXPECT_TRUE(Ribbon().FindByID<QToolButton>(ID_FILE_NEW)->isEnabled());
}

TEST_F(RibbonTest, SliderPositionIsSetAndReadByIdAndOnlyTheUserSendsTheCommand)
{
    auto* slider = Ribbon().FindByID<fw::RibbonSlider>(ID_TEST_SLIDER);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetPos(), 50);
    EXPECT_EQ(slider->GetRangeMin(), 0);
    EXPECT_EQ(slider->GetRangeMax(), 100);
    EXPECT_EQ(slider->width(), 100);

    // A position set by the program moves the slider but sends no command, so the recorded list
    // stays empty.
    slider->SetPos(70);
    EXPECT_EQ(slider->GetPos(), 70);
    EXPECT_TRUE(frame->sliderPositions.empty());

    // This steps the slider as a key press would: 70 plus a single step of 1 gives 71. The handler
    // reads the position back through the ribbon, so the slider must hold the new value before the
    // command is sent.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(frame->sliderPositions, std::vector<int>{71});
}

TEST_F(RibbonTest, ColourButtonColourIsSetAndReadByIdWithRedInTheLowestByte)
{
    auto* colour = Ribbon().FindByID<fw::RibbonColorButton>(ID_TEST_COLOUR);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetColor(), RGB(128, 255, 128));
    // 0x80FF80 reads the same from either end and cannot show the byte order; RGB(1, 2, 3) below
    // can, with 1 in the lowest byte giving 0x030201.
    EXPECT_EQ(colour->GetColor(), 0x80FF80u);

    colour->SetColor(RGB(1, 2, 3));
    EXPECT_EQ(colour->GetColor(), 0x030201u);
    EXPECT_EQ(frame->colourCommands, 0);

    colour->ChooseColor(RGB(255, 0, 0));
    EXPECT_EQ(colour->GetColor(), 0x0000FFu);
    EXPECT_EQ(frame->colourCommands, 1);

    // One answer is scripted for two openings of the dialog. The first takes it and sends the
    // command; the second finds none left, which counts as a cancel and leaves both the colour and
    // the count of 2 alone.
    dialogs->AnswerColor(QColor(10, 20, 30));
    colour->ChooseOtherColor();
    EXPECT_EQ(colour->GetColor(), RGB(10, 20, 30));
    colour->ChooseOtherColor(); // cancelled
    EXPECT_EQ(colour->GetColor(), RGB(10, 20, 30));
    EXPECT_EQ(frame->colourCommands, 2);

    colour->click();
    EXPECT_EQ(frame->colourCommands, 3);
}

TEST_F(RibbonTest, CheckBoxShowsTheCheckAndTogglesTheCaptionBar)
{
    frame->RefreshCommandStates();
    auto* box = Ribbon().FindByID<QCheckBox>(ID_TEST_CHECK);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(frame->prompt.GetText(), "Select the primary (left) and secondary (right) images to load ...");
    const QRect withPrompt = frame->GetActiveView()->geometry();
    // The view lies directly under the ribbon and the prompt bar; once the bar is hidden, the
    // handler's RecalcLayout moves the view up by the bar's height.
    EXPECT_EQ(withPrompt.top(), Ribbon().height() + frame->prompt.height());

    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(frame->prompt.isHidden());
    EXPECT_EQ(frame->GetActiveView()->geometry().top(), Ribbon().height());
}

TEST_F(RibbonTest, ReadsLikeARibbon)
{
    frame->show();
    QApplication::processEvents();
    auto* merge = Ribbon().FindByID<QToolButton>(ID_TEST_COMMAND);
    auto* remove = Ribbon().FindByID<QToolButton>(32778);
    ASSERT_TRUE(merge && remove);
    EXPECT_EQ(merge->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(merge->iconSize(), QSize(32, 32));
    EXPECT_GT(merge->height(), 2 * remove->height());
    EXPECT_GT(merge->mapTo(frame, QPoint()).y(), 40) << "the band lies under the tabs row";
    EXPECT_EQ(Ribbon().GetCategoryCount(), 2);
    QStringList captions;
    // isVisible is false for a widget whose parent is hidden, which leaves out the panel of the
    // inactive category Extra.
    for (QLabel* label : Ribbon().findChildren<QLabel*>("ribbonPanelCaption")) {
        if (label->isVisible())
            captions << label->text();
    }
    EXPECT_EQ(captions, (QStringList{"Select images", "Mark and merge images", "Composite image", "View"}));

    // The string resource is "Select marker colour", a line break, then "Marker colour": the
    // second part becomes the bold title and the first the text below it. The slider has no
    // string, hence no tooltip.
    EXPECT_EQ(Ribbon().FindByID(ID_TEST_COLOUR)->toolTip(), "<b>Marker colour</b><br>Select marker colour");
    EXPECT_TRUE(Ribbon().FindByID(ID_TEST_SLIDER)->toolTip().isEmpty());

    // Under a display, FOTOWELD_SHOWCASE_SECONDS keeps the frame up for a screenshot.
    const int seconds = qEnvironmentVariableIntValue("FOTOWELD_SHOWCASE_SECONDS");
    if (seconds > 0) {
        frame->ShowWindow(SW_SHOWMAXIMIZED);
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < seconds * 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

TEST_F(RibbonTest, ApplicationMenuListsTheRecentDocumentsAndOpensThem)
{
    QTemporaryDir directory;
    const QString first = directory.filePath("first.fwtest");
    const QString second = directory.filePath("second.fwtest");
    app->Doc()->bytes = {1};
    ASSERT_TRUE(app->Doc()->DoSave(first));
    app->Doc()->bytes = {2};
    ASSERT_TRUE(app->Doc()->DoSave(second));

    QMenu* menu = Ribbon().findChild<QToolButton*>("ribbonApplicationButton")->menu();
    // Sending the signal by hand runs the work tied to the menu's opening without putting a popup
    // on screen.
    emit menu->aboutToShow();
    QToolButton* firstEntry = nullptr;
    QStringList texts;
    for (QToolButton* button : menu->findChildren<QToolButton*>()) {
        texts << button->text();
        // The newest document comes first: second was saved last and gets &1, so first is &2.
        if (button->text() == "&2 first.fwtest")
            firstEntry = button;
    }
    EXPECT_TRUE(texts.contains("&1 second.fwtest")) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains("New"));
    EXPECT_TRUE(texts.contains("Exit"));
    ASSERT_NE(firstEntry, nullptr);

    // The document still holds {2} from the second save, so {1} afterwards proves that the file
    // was read and not just its name taken over.
    firstEntry->click();
    EXPECT_EQ(app->Doc()->GetPathName(), first);
    EXPECT_EQ(app->Doc()->bytes, std::vector<uint8_t>{1});
}

TEST_F(RibbonTest, AltShowsKeyTipsAndTheirKeysReachTheElements)
{
    SendKey(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    SendKey(QEvent::KeyRelease, Qt::Key_Alt);
    ASSERT_TRUE(Ribbon().AreKeyTipsShown());
    QStringList shown;
    for (QLabel* label : Ribbon().findChildren<QLabel*>("ribbonKeyTip"))
        shown << label->text();
    for (const char* key : {"F", "H", "X", "A", "1"})
        EXPECT_TRUE(shown.contains(key)) << key;

    SendKey(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(Ribbon().GetActiveCategory(), 1);
    SendKey(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(Ribbon().AreKeyTipsShown());

    // Key tips go by levels: H picks the Home category first, then P reaches the check box inside
    // it. P runs the command, which hides the prompt, and ends the key tips.
    Ribbon().SetActiveCategory(0);
    Ribbon().ShowKeyTips();
    SendKey(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, "h");
    SendKey(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p");
    EXPECT_FALSE(Ribbon().AreKeyTipsShown());
    EXPECT_TRUE(frame->prompt.isHidden());
}

TEST_F(RibbonTest, KeyTipsShowOnlyOverQuickAccessButtonsThatShowSomething)
{
    // Print has neither a picture nor a name: it gets no empty slot and no key tip.
    Ribbon().ShowKeyTips();
    QStringList shown;
    for (QLabel* label : Ribbon().findChildren<QLabel*>("ribbonKeyTip"))
        shown << label->text();
    // The numbers follow the quick access items in the resource: New, Open and Save take 1 to 3,
    // and the fourth item, 57608, would have been 4.
    for (const char* key : {"1", "2", "3"})
        EXPECT_TRUE(shown.contains(key)) << key;
    EXPECT_FALSE(shown.contains("4")) << shown.join(", ").toStdString();
    EXPECT_TRUE(Ribbon().FindByID(ID_FILE_PRINT_DIRECT)->isHidden());
}

// Pixels of `image` (x < `right`) at least `margin` darker than its top-right corner.
int DarkerPixels(const QImage& image, int right, int margin)
{
    // The top-right corner is taken as plain background, so nothing may be drawn there. With a
    // background of 240 and a margin of 40, grey values of 199 or less are counted.
    const int background = qGray(image.pixel(image.width() - 1, 0));
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < std::min(right, image.width()); ++x)
            count += qGray(image.pixel(x, y)) < background - margin ? 1 : 0;
    }
    return count;
}

TEST_F(RibbonTest, UncheckedCheckBoxStillShowsItsBox)
{
    frame->show();
    auto* box = Ribbon().FindByID<QCheckBox>(ID_TEST_CHECK);
    ASSERT_NE(box, nullptr);
    box->click();
    ASSERT_FALSE(box->isChecked());
    const QImage image = box->grab().toImage();
    // The indicator's frame, 13 pixels wide at the left: dozens of border pixels.
    EXPECT_GT(DarkerPixels(image, 18, 40), 20);
}

// Pixels of `image` right of column `left` at least `margin` darker than its top-right corner.
int DarkerPixelsFrom(const QImage& image, int left, int margin)
{
    // All columns minus those left of the limit. Both calls take their background from the same
    // corner, so the difference is exact.
    return DarkerPixels(image, image.width(), margin) - DarkerPixels(image, left, margin);
}

// Its caption greyed as a disabled button's is, checked or not.
TEST_F(RibbonTest, DisabledCheckBoxLooksDisabled)
{
    frame->show();
    auto* box = Ribbon().FindByID<QCheckBox>(ID_TEST_CHECK);
    ASSERT_NE(box, nullptr);
    // The caption has to be greyed in both check states. A margin of 120 picks out solid text: an
    // enabled caption has more than 20 such pixels, while a disabled one stays too near the
    // background for even one.
    for (const bool checked : {false, true}) {
        box->setChecked(checked);
        box->setEnabled(true);
        const QImage enabled = box->grab().toImage();
        box->setEnabled(false);
        const QImage disabled = box->grab().toImage();
        // The caption starts right of the 13-pixel indicator and its spacing.
        EXPECT_GT(DarkerPixelsFrom(enabled, 18, 120), 20) << checked;
        EXPECT_EQ(DarkerPixelsFrom(disabled, 18, 120), 0) << checked;
    }
}

TEST_F(RibbonTest, RecentDocumentsLineUpOnTheLeft)
{
    QTemporaryDir directory;
    const QString path = directory.filePath("a.fwtest");
    ASSERT_TRUE(app->Doc()->DoSave(path));
    frame->show();
    QMenu* menu = Ribbon().findChild<QToolButton*>("ribbonApplicationButton")->menu();
    menu->popup(frame->mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    QToolButton* entry = nullptr;
    for (QToolButton* button : menu->findChildren<QToolButton*>()) {
        if (button->text() == "&1 a.fwtest")
            entry = button;
    }
    ASSERT_NE(entry, nullptr);
    // The first label beside the entry is taken as the heading. The check below uses the middle of
    // the entry: one stretched to 300 pixels would have its middle 150 pixels in, past the 80
    // allowed.
    QLabel* heading = entry->parentWidget()->findChild<QLabel*>();
    ASSERT_NE(heading, nullptr);
    // The text starts where the heading does, not in the middle of a 300-pixel column.
    EXPECT_LT(entry->geometry().left() + entry->width() / 2, heading->geometry().left() + 80);
    menu->close();
}

// The panels of the active category, left to right.
std::vector<fw::RibbonPanel*> Panels(fw::RibbonBar& ribbon)
{
    std::vector<fw::RibbonPanel*> panels;
    for (QWidget* child : ribbon.findChildren<QWidget*>()) {
        if (auto* panel = dynamic_cast<fw::RibbonPanel*>(child); panel && panel->isVisibleTo(&ribbon))
            panels.push_back(panel);
    }
    // findChildren follows the object tree, not the screen. Positions are mapped to the ribbon so
    // that they can be compared whatever parent each panel has.
    std::sort(panels.begin(), panels.end(),
        [&](QWidget* a, QWidget* b) { return a->mapTo(&ribbon, QPoint()).x() < b->mapTo(&ribbon, QPoint()).x(); });
    return panels;
}

TEST_F(RibbonTest, NarrowerFramesShrinkPanelsFromTheRightSmallButtonsBeforeCollapsing)
{
    using Size = fw::RibbonPanel::Size;
    frame->show();
    QApplication::processEvents();
    // The same panel objects are used through every resize below, so the ribbon must resize its
    // panels, not rebuild them.
    std::vector<fw::RibbonPanel*> panels = Panels(Ribbon());
    ASSERT_EQ(panels.size(), 4u);
    for (fw::RibbonPanel* panel : panels)
        EXPECT_EQ(panel->GetSize(), Size::Large);

    // A little narrower than the large panels need: large buttons turn small, nothing collapses.
    int full = 0;
    for (fw::RibbonPanel* panel : panels)
        full += panel->WidthAt(Size::Large);
    frame->resize(full - 10, 600);
    QApplication::processEvents();
    int small = 0;
    for (fw::RibbonPanel* panel : panels) {
        EXPECT_NE(panel->GetSize(), Size::Collapsed);
        small += panel->GetSize() == Size::Small ? 1 : 0;
    }
    EXPECT_GT(small, 0);

    // Every width down to the smallest the frame allows: the panels fit, and panels
    // collapse from the right (none while one on its right is still open).
    for (int width = full; width >= frame->minimumWidth(); width -= 40) {
        frame->resize(width, 600);
        QApplication::processEvents();
        int used = 0;
        for (size_t i = 0; i < panels.size(); ++i) {
            used += panels[i]->width();
            // Comparing neighbours is enough: if each collapsed panel has a collapsed one on its
            // right, all collapsed panels sit together at the right end.
            if (i > 0 && panels[i - 1]->GetSize() == Size::Collapsed) {
                EXPECT_EQ(panels[i]->GetSize(), Size::Collapsed) << width;
            }
        }
        EXPECT_LE(used, Ribbon().width()) << width;
    }
    // Steps of 40 can stop up to 39 pixels short of the minimum, so the narrowest frame is set
    // explicitly. There even the leftmost panel, the last to give way, is collapsed.
    frame->resize(frame->minimumWidth(), 600);
    QApplication::processEvents();
    EXPECT_EQ(panels.front()->GetSize(), Size::Collapsed);
}

TEST_F(RibbonTest, CollapsedPanelOpensItsContentAndACommandInItClosesIt)
{
    frame->show();
    frame->resize(frame->minimumWidth(), 600);
    QApplication::processEvents();
    auto* command = Ribbon().FindByID<QToolButton>(ID_TEST_COMMAND);
    ASSERT_NE(command, nullptr);
    // The popup is a window of its own: the panel is found through the parents.
    fw::RibbonPanel* panel = nullptr;
    for (QWidget* parent = command->parentWidget(); parent && !panel; parent = parent->parentWidget())
        panel = dynamic_cast<fw::RibbonPanel*>(parent);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetSize(), fw::RibbonPanel::Size::Collapsed);
    EXPECT_FALSE(command->isVisible());

    // Opening the popup shows the same button object that was found before, not a copy, so its
    // visibility and style can be checked directly.
    panel->CollapsedButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(panel->Popup()->isVisible());
    EXPECT_TRUE(command->isVisible());
    EXPECT_EQ(command->toolButtonStyle(), Qt::ToolButtonTextUnderIcon) << "the popup shows the panel large";

    const int runs = frame->commandRuns;
    command->click();
    EXPECT_EQ(frame->commandRuns, runs + 1);
    EXPECT_FALSE(panel->Popup()->isVisible());
}

TEST_F(RibbonTest, VisualStylesRecolourTheBarsAndWindows7ChangesTheApplicationButton)
{
    fw::VisualManager::SetOffice2007Scheme(fw::VisualManager::Office2007Scheme::Black);
    fw::VisualManager::SetLook(fw::VisualManager::Look::Office2007);
    const QString black = Ribbon().styleSheet();
    fw::VisualManager::SetOffice2007Scheme(fw::VisualManager::Office2007Scheme::Aqua);
    fw::VisualManager::SetLook(fw::VisualManager::Look::Office2007);
    EXPECT_NE(Ribbon().styleSheet(), black);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), fw::VisualManager::GetColours().window);

    Ribbon().SetWindows7Look(true);
    auto* application = Ribbon().findChild<QToolButton*>("ribbonApplicationButton");
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->text(), "File");
    Ribbon().SetWindows7Look(false);
    EXPECT_TRUE(application->text().isEmpty());
}

TEST(RibbonDefinitionTest, RejectsWhatIsNotARibbon)
{
    QString error;
    EXPECT_FALSE(fw::RibbonDefinition::Parse("<menu/>", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(fw::RibbonDefinition::Parse("<ribbon><category name='A'><wheel/></category></ribbon>", &error));
    EXPECT_TRUE(error.contains("wheel")) << error.toStdString();
    // A colour that cannot be read rejects the whole definition, and the error pointer may be left
    // out.
    EXPECT_FALSE(fw::RibbonDefinition::Parse("<ribbon><category><panel><colorButton color='nope'/></panel></category></ribbon>"));

    const auto ribbon = fw::RibbonDefinition::Parse(
        "<ribbon><category name='Home' keytip='H'><panel name='P'>"
        "<slider id='5' width='80' min='-10' max='10' pos='3'/><colorButton id='6' color='#102030' automatic='#000000'/>"
        "</panel></category></ribbon>");
    ASSERT_TRUE(ribbon);
    const auto& elements = ribbon->categories.at(0).panels.at(0).elements;
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].minimum, -10);
    EXPECT_EQ(elements[0].position, 3);
    EXPECT_EQ(elements[1].colour, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(elements[1].automaticColour, RGB(0, 0, 0));
}

TEST(ImageStripTest, CutsIntoSquaresLeftToRight)
{
    QImage strip(48, 16, QImage::Format_ARGB32);
    strip.fill(Qt::red);
    // The blue column at x = 20 lies in the second square, which spans 16 to 31, so it appears at
    // x = 4 of image 1.
    for (int y = 0; y < 16; ++y)
        strip.setPixelColor(20, y, Qt::blue);
    const fw::ImageStrip images(strip);
    ASSERT_EQ(images.GetCount(), 3);
    EXPECT_EQ(images.GetImage(1).size(), QSize(16, 16));
    EXPECT_EQ(images.GetImage(1).pixelColor(4, 0), QColor(Qt::blue));
    // An index outside 0 to 2 gives a null image, not a failure.
    EXPECT_TRUE(images.GetImage(-1).isNull());
    EXPECT_TRUE(images.GetImage(3).isNull());
    // With the count given, the width is divided by it, 48 / 2 = 24, and the pieces need not be
    // square.
    EXPECT_EQ(fw::ImageStrip(strip, 2).GetImage(0).size(), QSize(24, 16));
}

} // namespace
} // namespace fwtest
