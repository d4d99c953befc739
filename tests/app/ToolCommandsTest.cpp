#include "tests/app/WorkflowFixture.h"

#include "controls/BrushSize.h"
#include "platform/framework/Application.h"
#include "platform/framework/RibbonSlider.h"
#include "res/Resource.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

class ToolCommandsTest : public WorkflowFixture {
protected:
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(frame, &down);
    }

    void Merge()
    {
        OpenImages();
        AddPairsUpTo(4);
        ASSERT_TRUE(frame->SendCommand(ID_BTN_MERGE));
        Idle();
    }

    fw::RibbonSlider& BrushSlider() { return *frame->GetRibbonBar().FindByID<fw::RibbonSlider>(ID_SLD_BRUSH); }

    // The width of the stroke a right click at the control's centre paints now.
    float PaintedWidth()
    {
        Click(Crossfade(), Qt::RightButton, Crossfade().rect().center());
        return Crossfade().GetStrokes().back().width;
    }
};

TEST_F(ToolCommandsTest, BracketKeysResizeTheBrushThatPaintsAndTheSliderAndSettingsFollow)
{
    Merge();
    const float zoom = float(Crossfade().GetZoom());
    EXPECT_FLOAT_EQ(PaintedWidth(), 50.0f / zoom);

    Press(Qt::Key_BracketRight);
    EXPECT_FLOAT_EQ(PaintedWidth(), 62.5f / zoom);
    EXPECT_EQ(BrushSlider().GetPos(), imageview::BrushSliderPosition(62.5f));
    EXPECT_EQ(fw::Application::Get()->GetInt(QStringLiteral("BrushSize"), 0), 63);

    Press(Qt::Key_BracketLeft);
    Press(Qt::Key_BracketLeft);
    EXPECT_FLOAT_EQ(PaintedWidth(), 40.0f / zoom);
    for (int i = 0; i < 30; ++i)
        Press(Qt::Key_BracketLeft);
    EXPECT_FLOAT_EQ(PaintedWidth(), imageview::MinBrushSize / zoom);
    EXPECT_EQ(BrushSlider().GetPos(), 0);
}

TEST_F(ToolCommandsTest, TheSliderSetsTheBrushAndTheKeysOnlyActWhilePainting)
{
    // In the marking step the keys do nothing.
    Press(Qt::Key_BracketRight);
    EXPECT_FLOAT_EQ(Crossfade().GetBrushSize(), imageview::DefaultBrushSize);
    EXPECT_FALSE(Enabled(ID_SLD_BRUSH));

    Merge();
    EXPECT_TRUE(Enabled(ID_SLD_BRUSH));
    BrushSlider().setValue(imageview::BrushSliderSteps); // as the user drags it
    EXPECT_FLOAT_EQ(Crossfade().GetBrushSize(), imageview::MaxBrushSize);
    EXPECT_EQ(fw::Application::Get()->GetInt(QStringLiteral("BrushSize"), 0), 400);
}

TEST_F(ToolCommandsTest, TheRememberedSizeIsRestoredAtStart)
{
    fw::Application::Get()->WriteInt(QStringLiteral("BrushSize"), 120);
    frame->RestoreSettings();
    EXPECT_FLOAT_EQ(Crossfade().GetBrushSize(), 120.0f);
    EXPECT_EQ(BrushSlider().GetPos(), imageview::BrushSliderPosition(120.0f));

    fw::Application::Get()->WriteInt(QStringLiteral("BrushSize"), 100000); // edited by hand
    frame->RestoreSettings();
    EXPECT_FLOAT_EQ(Crossfade().GetBrushSize(), imageview::MaxBrushSize);
}

} // namespace
