#pragma once
// The application's resource ids: strings, menus, images, the dialog, the ribbon
// definition and the commands of its elements. The framework's standard ids
// (ID_FILE_NEW, ID_APP_ABOUT, AFX_IDW_RIBBON_BAR, ...) are in
// platform/framework/Constants.h.

#include "platform/framework/Constants.h"

// ---- Dialogs and messages --------------------------------------------------------
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDP_OLE_INIT_FAILED = 100;

// ---- Help prompts, one per state of the workflow --------------------------------
constexpr UINT IDS_PROMPT_SELECT_IMAGES = 101;
constexpr UINT IDS_PROMPT_MARK_POINTS = 102;
constexpr UINT IDS_PROMPT_DRAG_POINTS = 103;
constexpr UINT IDS_PROMPT_MERGE = 104;
constexpr UINT IDS_PROMPT_PAINT = 105;
constexpr UINT IDS_PROMPT_ERASE = 106;
constexpr UINT IDS_PROMPT_SAVE = 107;
constexpr UINT IDS_PROMPT_SAVING = 108; // while a result is written
// The composite step's prompt follows the blend: 107 for Feather, these for the others.
constexpr UINT IDS_PROMPT_SAVE_EDGE = 109;     // Soft edge, Multi-band
constexpr UINT IDS_PROMPT_SAVE_GRADIENT = 116; // 110 to 115 name images

// ---- Menus, accelerators, icons and the document string --------------------------
// 128 names the template's menu, accelerator table, frame icon and document string.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_POPUP_EDIT = 119;
constexpr UINT IDR_THEME_MENU = 200;
constexpr UINT IDI_FOTOWELD_SMALL = 130;
constexpr UINT IDS_EDIT_MENU = 306;

// ---- Ribbon definition and its image strips -------------------------------------
constexpr UINT IDR_RIBBON = 307;
constexpr UINT IDB_HOME_SMALL = 110;  // ten 16 x 16
constexpr UINT IDB_HOME_LARGE = 111;  // eight 32 x 32
constexpr UINT IDB_MAIN = 112;        // the application button, 24 x 24
constexpr UINT IDB_TAB_BUTTONS = 113; // five 16 x 16, beside the tabs
constexpr UINT IDB_FILE_LARGE = 114;  // nine 32 x 32
constexpr UINT IDB_FILE_SMALL = 115;  // eleven 16 x 16
constexpr UINT IDB_HELP_PROMPT = 230; // 20 x 20 on white, the transparent colour

// ---- Visual styles (menu entries only; the ribbon has no element for them) -------
constexpr UINT ID_VIEW_APPLOOK_WIN_2000 = 205;
constexpr UINT ID_VIEW_APPLOOK_OFF_XP = 206;
constexpr UINT ID_VIEW_APPLOOK_WIN_XP = 207;
constexpr UINT ID_VIEW_APPLOOK_OFF_2003 = 208;
constexpr UINT ID_VIEW_APPLOOK_VS_2005 = 209;
constexpr UINT ID_VIEW_APPLOOK_VS_2008 = 210;
constexpr UINT ID_VIEW_APPLOOK_OFF_2007_BLUE = 215;
constexpr UINT ID_VIEW_APPLOOK_OFF_2007_BLACK = 216;
constexpr UINT ID_VIEW_APPLOOK_OFF_2007_SILVER = 217;
constexpr UINT ID_VIEW_APPLOOK_OFF_2007_AQUA = 218;
constexpr UINT ID_VIEW_APPLOOK_WINDOWS_7 = 219;
constexpr UINT ID_VIEW_APPLOOK_FIRST = ID_VIEW_APPLOOK_WIN_2000;
constexpr UINT ID_VIEW_APPLOOK_LAST = ID_VIEW_APPLOOK_WINDOWS_7;

// The help prompt bar's window id and the command that shows or hides it.
constexpr UINT ID_VIEW_CAPTION_BAR = 221;

// ---- Workflow commands ----------------------------------------------------------
constexpr UINT ID_BTN_PRIMARY = 32771;
constexpr UINT ID_BTN_SECONDARY = 32772;
constexpr UINT ID_BTN_MERGE = 32773;
constexpr UINT ID_BTN_COMPOSITE = 32774;
constexpr UINT ID_BTN_BACK_MARKER = 32775;
constexpr UINT ID_BTN_BACK_COMPOSITE = 32776;
constexpr UINT ID_BTN_CLEAR_MARKERS = 32777;
constexpr UINT ID_BTN_REMOVE = 32778;
constexpr UINT ID_BTN_MARKER_COLOUR = 32779;
constexpr UINT ID_BTN_PAINT = 32781;
constexpr UINT ID_BTN_ERASE = 32782;
constexpr UINT ID_BTN_CLEAR_PEEPHOLE = 32783;
constexpr UINT ID_BTN_SAVE_RESULT = 32784;
constexpr UINT ID_SLD_BLUR = 32785;
constexpr UINT ID_SLD_CROSSFADE = 32786;
constexpr UINT ID_BTN_MATCH_TONES = 32791; // check box
constexpr UINT ID_BTN_ALIGN_LOCALLY = 32870; // check box
constexpr UINT ID_SLD_JPEG_QUALITY = 32797;
// Automatic alignment, beside Merge.
constexpr UINT ID_BTN_FIND_PAIRS = 32795;
constexpr UINT ID_BTN_REFINE_PAIRS = 32796;
// The painting and checking tools.
constexpr UINT ID_SLD_BRUSH = 32820;
constexpr UINT ID_BTN_BRUSH_LARGER = 32821;  // key ]
constexpr UINT ID_BTN_BRUSH_SMALLER = 32822; // key [
// Arrow keys nudge the selected marker a pixel: left, right, up, down; then with Shift a tenth.
constexpr UINT ID_BTN_NUDGE_FIRST = 32830;
constexpr UINT ID_BTN_NUDGE_LAST = 32837;
constexpr UINT ID_BTN_LINK_VIEWS = 32840; // check box
constexpr UINT ID_BTN_DIFFERENCE = 32841; // check box
constexpr UINT ID_BTN_FIND_DIFFERENCES = 32842;
// The result's blend (check boxes, one checked), its edge and the peephole from an image.
constexpr UINT ID_BTN_BLEND_FEATHER = 32850;
constexpr UINT ID_BTN_BLEND_SOFT = 32851;
constexpr UINT ID_BTN_BLEND_MULTIBAND = 32852;
constexpr UINT ID_BTN_SEAM = 32853; // check box
constexpr UINT ID_SLD_EDGE = 32854;
constexpr UINT ID_BTN_BLEND_GRADIENT = 32855;
constexpr UINT ID_BTN_LOAD_PEEPHOLE = 32856;

// ---- Standard commands the resources name besides those of the framework ---------
constexpr UINT ID_EDIT_CLEAR = 57632;
constexpr UINT ID_EDIT_CLEAR_ALL = 57633;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_FIND = 57636;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_REPEAT = 57640;
constexpr UINT ID_EDIT_REPLACE = 57641;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;
constexpr UINT ID_WINDOW_SPLIT = 57653;
constexpr UINT ID_INDICATOR_EXT = 59136;
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_INDICATOR_SCRL = 59139;
constexpr UINT ID_INDICATOR_OVR = 59140;
constexpr UINT ID_INDICATOR_REC = 59141;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
