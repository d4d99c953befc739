/*
 * Fills the string table it is given with the English texts that go with resource ids: help
 * prompts, command descriptions, status indicators and the document string. AddStrings is the way
 * in from outside; it passes the same table to seven helpers, which only add to it and keep no
 * state of their own. A command's text usually has two halves split by a newline, the long
 * description first and the short tooltip title second. Commands without an entry, such as
 * ID_BTN_NUDGE_FIRST, have no text here.
 */
#include "res/StringResources.h"

#include "platform/framework/StringTable.h"
#include "res/Resource.h"

namespace resources {

namespace {

// Texts that belong to the application as a whole. The two AFX_ ids are declared by the
// framework's header, not by Resource.h, so their numbers can't be chosen here.
void AddApplicationStrings(fw::StringTable& table)
{
    // This id has the value 100, as has IDD_ABOUTBOX. The two don't clash because one names a
    // string and the other a dialog; two strings could not share a number this way.
    table.Add(IDP_OLE_INIT_FAILED,
        "OLE initialization failed.  Make sure that the OLE libraries are the correct version.");
    // Seven fields split by newlines and told apart by position alone, in the order MFC uses for a
    // document template: window title, document name, name for File New, filter text, file
    // extension, registry type id and registry type name. The second field is empty, but its
    // newline must stay, or ".fotoweld" would move from fifth place to fourth and be taken for the
    // filter text. A new extension has to be changed in both the fourth and the fifth field.
    table.Add(IDR_MAINFRAME,
        "Fotoweld\n\nFotoweld\nFotoweld Files (*.fotoweld)\n.fotoweld\nFotoweld.Document\nFotoweld.Document");
    table.Add(ID_VIEW_CAPTION_BAR, "Show or hide the help prompt\nToggle help");
    table.Add(IDS_EDIT_MENU, "Edit");
    table.Add(AFX_IDS_APP_TITLE, "Fotoweld");
    table.Add(AFX_IDS_IDLEMESSAGE, "Ready");
}

// Whole sentences for the help prompt, without a newline, since they have no tooltip half. Their
// order follows the workflow, but a prompt is found by its id, so moving a line changes nothing.
void AddHelpPrompts(fw::StringTable& table)
{
    table.Add(IDS_PROMPT_SELECT_IMAGES, "Select the primary (left) and secondary (right) images to load ...");
    table.Add(IDS_PROMPT_MARK_POINTS, "Mark corresponding points by right-clicking on either image ...");
    table.Add(IDS_PROMPT_DRAG_POINTS, "Left-click and drag points until they correspond to the same feature ...");
    // The minimum of four is only wording here; a change to the number of pairs that merging needs
    // must be repeated in this sentence.
    table.Add(IDS_PROMPT_MERGE, "When you have four or more points, click Merge to see a composite image ...");
    table.Add(IDS_PROMPT_PAINT, "Right-click and draw to paint areas where you want to see the secondary image ...");
    table.Add(IDS_PROMPT_ERASE, "If you make a mistake, choose Erase to draw again with the Primary image ...");
    table.Add(IDS_PROMPT_SAVE, "Adjust the blur size to get a nice result, then Save!");
    table.Add(IDS_PROMPT_SAVING, "Saving the result ...");
    table.Add(IDS_PROMPT_SAVE_EDGE, "Adjust the edge width, or let Seam go around what moved, to get a nice result, then Save!");
    table.Add(IDS_PROMPT_SAVE_GRADIENT, "Gradient fades the tones of the peephole into the primary: check the result, then Save!");
}

// The crossfade slider has no string, so it shows no tooltip.
void AddWorkflowCommandStrings(fw::StringTable& table)
{
    table.Add(ID_BTN_PRIMARY, "Select the primary image\nOpen primary image");
    table.Add(ID_BTN_SECONDARY, "Select the secondary image\nOpen secondary image");
    table.Add(ID_BTN_MERGE, "Merge the secondary image into the primary image\nMerge images");
    table.Add(ID_BTN_COMPOSITE, "Show the composite image\nShow result");
    table.Add(ID_BTN_BACK_MARKER, "Return to the previous step - mark images\nGo back");
    table.Add(ID_BTN_BACK_COMPOSITE, "Return to the previous step - composition\nGo back");
    table.Add(ID_BTN_CLEAR_MARKERS, "Remove all markers\nClear markers");
    table.Add(ID_BTN_REMOVE, "Remove the selected marker\nRemove marker");
    table.Add(ID_BTN_MARKER_COLOUR, "Select marker colour\nMarker colour");
    table.Add(ID_BTN_PAINT, "Paint peephole to reveal secondary image\nPaint peephole");
    table.Add(ID_BTN_ERASE, "Erase peephole to restore primary image\nErase peephole");
    table.Add(ID_BTN_CLEAR_PEEPHOLE, "Clear the peephole\nClear");
    // The compiler joins neighbouring literals with nothing between them, so the space that ends
    // the first piece is what separates "the" from "peephole's". The same holds for the other
    // split texts below.
    table.Add(ID_BTN_ALIGN_LOCALLY,
        "Make the secondary image follow the scene's depth, so that near and far things both line up at the "
        "peephole's edge\nAlign locally");
    table.Add(ID_BTN_MATCH_TONES,
        "Fit the colours of the secondary image to the primary's, for photos taken with another exposure or "
        "white balance\nMatch tones");
    table.Add(ID_BTN_SAVE_RESULT, "Save the composite result image to disk\nSave result");
    table.Add(ID_SLD_BLUR, "Adjust the size of the blur\nBlur size");
    table.Add(ID_SLD_JPEG_QUALITY,
        "Set the quality of a result saved as JPEG: higher keeps more detail, lower makes a smaller file\nJPEG quality");
    table.Add(ID_BTN_FIND_PAIRS, "Find corresponding points in both images and add them as marker pairs\nFind pairs");
    table.Add(ID_BTN_REFINE_PAIRS,
        "Move each secondary marker onto the exact spot of its primary marker\nRefine pairs");
    // The keys named here belong to ID_BTN_BRUSH_LARGER and ID_BTN_BRUSH_SMALLER, which have no
    // element in the ribbon. This tooltip is thus where the ribbon's user learns of them, and it
    // must follow if the keys change.
    table.Add(ID_SLD_BRUSH, "Set the size of the painting brush; ] makes it larger, [ smaller\nBrush size");
    table.Add(ID_BTN_BRUSH_LARGER, "Make the painting brush larger\nLarger brush");
    table.Add(ID_BTN_BRUSH_SMALLER, "Make the painting brush smaller\nSmaller brush");
    table.Add(ID_BTN_DIFFERENCE,
        "Show how much the aligned photos differ, amplified: dark where they line up. Hold F to see the other "
        "photo\nDifference");
    table.Add(ID_BTN_LINK_VIEWS,
        "Zoom and pan both images together, so that both show the same part of the scene\nLink views");
    table.Add(ID_BTN_BLEND_FEATHER,
        "Soften the peephole's edge by the blur size; wide blurs let the primary show through\nFeather");
    table.Add(ID_BTN_BLEND_SOFT,
        "Fade the secondary in over the edge width inside the painted edge, and show it alone beyond\nSoft edge");
    table.Add(ID_BTN_BLEND_MULTIBAND,
        "Blend fine detail over a narrow seam and broad tones over a wider one, within the peephole\nMulti-band");
    table.Add(ID_BTN_BLEND_GRADIENT, "Keep the secondary's detail in the peephole and fade its tones into the primary's from the "
                                     "edge on, hiding even a local tone difference\nGradient");
    table.Add(ID_BTN_SEAM, "Move the soft or multi-band edge, within the edge width, around what moved between "
                           "the photos\nSeam");
    // The ribbon gives this slider the range 0 to 200 and starts it at 0, so the automatic width
    // described here is the initial setting. By that rule a photo of 6000 x 4000 pixels gets an
    // edge of 6000 / 100 = 60 pixels.
    table.Add(ID_SLD_EDGE, "Set the width of the soft edge and the multi-band seam in pixels; 0 picks a hundredth of "
                           "the photo's longer side\nEdge width");
    // The newline that starts the tooltip half closes the second piece; without it the whole text
    // would be one description with no title.
    table.Add(ID_BTN_FIND_DIFFERENCES, "Outline the regions where the aligned photos differ, people and things that "
                                       "moved in either: a click adds one to the peephole, Shift+click removes it\n"
                                       "Find differences");
    table.Add(ID_BTN_LOAD_PEEPHOLE, "Set the peephole from an image of the primary's size: white shows the "
                                    "secondary, black the primary, grey mixes; the strokes are drawn over it\n"
                                    "Load peephole");
}

void AddFilePrompts(fw::StringTable& table)
{
    table.Add(ID_FILE_NEW, "Create a new document\nNew");
    table.Add(ID_FILE_OPEN, "Open an existing document\nOpen");
    table.Add(ID_FILE_CLOSE, "Close the active document\nClose");
    table.Add(ID_FILE_SAVE, "Save the active document\nSave");
    table.Add(ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As");
    // Both ends are included, and the loop relies on the framework numbering the recent file ids
    // without gaps. The entries share one text with no tooltip half, as the file names are known
    // only at run time.
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE16; ++id)
        table.Add(id, "Open this document");
}

// The nine ids from ID_EDIT_CLEAR to ID_EDIT_SELECT_ALL come from Resource.h and have no element
// in the ribbon definition; those of Undo and Redo come from the framework.
void AddEditPrompts(fw::StringTable& table)
{
    table.Add(ID_EDIT_CLEAR, "Erase the selection\nErase");
    table.Add(ID_EDIT_CLEAR_ALL, "Erase everything\nErase All");
    table.Add(ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy");
    table.Add(ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut");
    table.Add(ID_EDIT_FIND, "Find the specified text\nFind");
    table.Add(ID_EDIT_PASTE, "Insert Clipboard contents\nPaste");
    table.Add(ID_EDIT_REPEAT, "Repeat the last action\nRepeat");
    table.Add(ID_EDIT_REPLACE, "Replace specific text with different text\nReplace");
    table.Add(ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All");
    table.Add(ID_EDIT_UNDO, "Undo the last action\nUndo");
    table.Add(ID_EDIT_REDO, "Redo the previously undone action\nRedo");
}

void AddWindowPrompts(fw::StringTable& table)
{
    table.Add(ID_WINDOW_SPLIT, "Split the active window into panes\nSplit");
    table.Add(ID_APP_ABOUT, "Display program information, version number and copyright\nAbout");
    table.Add(ID_APP_EXIT, "Quit the application; prompts to save documents\nExit");
    table.Add(ID_NEXT_PANE, "Switch to the next window pane\nNext Pane");
    table.Add(ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane");
    table.Add(ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar");
    table.Add(ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle Status Bar");
}

// Short labels rather than descriptions, so they carry no newline.
void AddStatusIndicators(fw::StringTable& table)
{
    table.Add(ID_INDICATOR_EXT, "EXT");
    table.Add(ID_INDICATOR_CAPS, "CAP");
    table.Add(ID_INDICATOR_NUM, "NUM");
    table.Add(ID_INDICATOR_SCRL, "SCRL");
    table.Add(ID_INDICATOR_OVR, "OVR");
    table.Add(ID_INDICATOR_REC, "REC");
}

} // namespace

// The helpers have no id name in common, so the order of these calls doesn't affect the result. A
// new helper must be called here, or its texts never reach the table.
void AddStrings(fw::StringTable& table)
{
    AddApplicationStrings(table);
    AddHelpPrompts(table);
    AddWorkflowCommandStrings(table);
    AddFilePrompts(table);
    AddEditPrompts(table);
    AddWindowPrompts(table);
    AddStatusIndicators(table);
}

} // namespace resources
