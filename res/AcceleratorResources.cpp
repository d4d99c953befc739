/*
 * Binds the main frame's keys to command ids. Several commands have two keys, the second being the
 * older form: Ctrl+X and Shift+Delete both cut, Ctrl+Z and Alt+Backspace both undo. The shortcut
 * texts shown in the menus are separate strings, so a key changed here has to be changed there
 * too.
 */
#include "res/AcceleratorResources.h"

#include "res/Resource.h"

namespace resources {

void AddAccelerators(std::map<UINT, std::vector<fw::Accelerator>>& tables)
{
    // The assignment replaces any table already stored under this id. The arrow keys rely on eight
    // consecutive ids from ID_BTN_NUDGE_FIRST: left, right, up, down are offsets 0 to 3, and Shift
    // adds 4, so Shift+Up is 2 + 4 = 6. Reordering them changes which direction a key sends.
    tables[IDR_MAINFRAME] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), ID_EDIT_REDO},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), ID_EDIT_REDO},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
        {QKeySequence(Qt::CTRL | Qt::Key_M), ID_BTN_MERGE},
        {QKeySequence(Qt::CTRL | Qt::Key_R), ID_BTN_COMPOSITE},
        {QKeySequence(Qt::CTRL | Qt::Key_E), ID_BTN_SAVE_RESULT},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
        {QKeySequence(Qt::Key_BracketRight), ID_BTN_BRUSH_LARGER},
        {QKeySequence(Qt::Key_BracketLeft), ID_BTN_BRUSH_SMALLER},
        {QKeySequence(Qt::Key_Delete), ID_BTN_REMOVE},
        {QKeySequence(Qt::Key_Left), ID_BTN_NUDGE_FIRST},
        {QKeySequence(Qt::Key_Right), ID_BTN_NUDGE_FIRST + 1},
        {QKeySequence(Qt::Key_Up), ID_BTN_NUDGE_FIRST + 2},
        {QKeySequence(Qt::Key_Down), ID_BTN_NUDGE_FIRST + 3},
        {QKeySequence(Qt::SHIFT | Qt::Key_Left), ID_BTN_NUDGE_FIRST + 4},
        {QKeySequence(Qt::SHIFT | Qt::Key_Right), ID_BTN_NUDGE_FIRST + 5},
        {QKeySequence(Qt::SHIFT | Qt::Key_Up), ID_BTN_NUDGE_FIRST + 6},
        {QKeySequence(Qt::SHIFT | Qt::Key_Down), ID_BTN_NUDGE_FIRST + 7},
    };
}

} // namespace resources
