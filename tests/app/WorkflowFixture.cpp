/*
 * Builds an application with its main frame and three workspaces by hand and provides the steps
 * that workflow tests share. SetUp installs the scripted dialogs, opens a document to obtain the
 * frame, and then creates the two further workspaces on that same document. The helpers build on
 * each other: OpenImages supplies the photo that AddPairsUpTo clicks on, and MergeAndPaint expects
 * the pairs to be placed.
 */
#include "tests/app/WorkflowFixture.h"

#include "platform/framework/Document.h"
#include "platform/framework/DocumentTemplate.h"
#include "platform/framework/Resources.h"
#include "res/AppResources.h"
#include "res/Resource.h"

WorkflowTestApp::WorkflowTestApp()
    : Application(QStringLiteral("FotoweldWorkflowTest"))
{
    SetRegistryKey(QStringLiteral("Quillfield"));
}

void WorkflowFixture::SetUpTestSuite()
{
    resources::InstallAppResources(fw::Resources::Module());
}

void WorkflowFixture::SetUp()
{
    auto scripted = std::make_unique<fw::ScriptedDialogProvider>();
    // Taken before the provider is moved away. The pointer is usable while that provider stays
    // installed, which is until TearDown.
    dialogs = scripted.get();
    previousDialogs = fw::DialogProvider::Install(std::move(scripted));

    // The frame's constructor needs the application, so the template gets a function that passes
    // it instead of the plain class.
    app.AddDocTemplate(std::make_unique<fw::DocumentTemplate>(IDR_MAINFRAME, fw::RuntimeClass::Of<fw::Document>(),
        fw::RuntimeClass::MadeBy([this] { return new CMainFrame(app); }), fw::RuntimeClass::Of<CViewDualMarker>()));
    ASSERT_NE(app.OpenDocumentFile(QString()), nullptr);
    frame = dynamic_cast<CMainFrame*>(app.GetMainWnd());
    ASSERT_NE(frame, nullptr);
    frame->resize(1000, 700);

    app.pViewCrossfade = new CViewCrossfade;
    app.pViewComposite = new CViewComposite;
    // The context hands the frame's document to both views, so that all workspaces show one
    // project.
    fw::CreateContext context;
    context.currentDocument = frame->GetActiveDocument();
    // Created hidden and with an id after the first pane's, because the marking workspace holds
    // that one at the start.
    app.pViewCrossfade->Create(QStringLiteral("Crossfade"), WS_CHILD, QRect(0, 0, 10, 10), frame,
        AFX_IDW_PANE_FIRST + 1, &context);
    app.pViewComposite->Create(QStringLiteral("Composite"), WS_CHILD, QRect(0, 0, 10, 10), frame,
        AFX_IDW_PANE_FIRST + 2, &context);
    // Called by hand, since these views were not created through the document template.
    app.pViewCrossfade->OnInitialUpdate();
    app.pViewComposite->OnInitialUpdate();
    ASSERT_NE(app.pViewDualMarker, nullptr);
    Idle();
}

void WorkflowFixture::TearDown()
{
    // Documents close while the scripted provider is still installed, so a question asked on the
    // way would not open a real dialog.
    app.GetDocTemplate()->CloseAllDocuments();
    fw::DialogProvider::Install(std::move(previousDialogs));
}

QString WorkflowFixture::DataFile(const char* name)
{
    return QStringLiteral(FOTOWELD_TEST_DATA "/") + QString::fromLatin1(name);
}

void WorkflowFixture::OpenImages()
{
    dialogs->AnswerFileDialog(PrimaryPhoto());
    ASSERT_TRUE(frame->SendCommand(ID_BTN_PRIMARY));
    dialogs->AnswerFileDialog(SecondaryPhoto());
    ASSERT_TRUE(frame->SendCommand(ID_BTN_SECONDARY));
    ASSERT_TRUE(DualMarker().BothImagesShown());
}

void WorkflowFixture::AddPairsUpTo(int count)
{
    // Corners and edge midpoints of an inner rectangle of the primary image: no three
    // of the first four on one line.
    static const float spots[][2] = {{0.2f, 0.2f}, {0.8f, 0.25f}, {0.75f, 0.8f}, {0.25f, 0.75f},
        {0.5f, 0.2f}, {0.8f, 0.5f}};
    const float width = float(Primary().GetImageWidth());
    const float height = float(Primary().GetImageHeight());
    // Starts at the number of markers already there, so a further call adds only what is missing:
    // with one marker and a count of 4 it clicks spots 1 to 3. The count must not exceed 6, the
    // number of spots.
    for (int i = int(Primary().GetMarkers().size()); i < count; ++i) {
        const QPoint point = ClientPointOf(Primary(), spots[i][0] * width, spots[i][1] * height);
        Click(Primary(), Qt::RightButton, point);
    }
    Idle();
}

void WorkflowFixture::MergeAndPaint()
{
    ASSERT_TRUE(frame->SendCommand(ID_BTN_MERGE));
    const QPoint centre = Crossfade().rect().center();
    Drag(Crossfade(), Qt::RightButton, centre - QPoint(60, 20), centre + QPoint(60, 20));
    Idle();
    ASSERT_TRUE(Crossfade().HasStrokes());
}

std::vector<fw::View*> WorkflowFixture::VisibleWorkspaces() const
{
    std::vector<fw::View*> visible;
    for (fw::View* workspace : std::initializer_list<fw::View*>{app.pViewDualMarker, app.pViewCrossfade,
             app.pViewComposite}) {
        if (workspace->isVisible())
            visible.push_back(workspace);
    }
    return visible;
}

void WorkflowFixture::ExpectOnlyVisible(fw::View* workspace) const
{
    EXPECT_EQ(VisibleWorkspaces(), std::vector<fw::View*>{workspace});
    // The workspace being shown takes over the id of the first pane, whichever of the three it is.
    EXPECT_EQ(workspace->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(frame->GetActiveView(), workspace);
    // The frame is 1000 wide and the added views were created 10 wide, so more than 500 shows that
    // the layout has resized the workspace.
    EXPECT_GT(workspace->width(), 500);
}
