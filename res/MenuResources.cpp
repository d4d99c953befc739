/*
 * Builds the menu trees and stores them by resource id, each under a root popup whose caption is
 * empty and whose children are the real entries. In the texts an ampersand marks the access key
 * and a tab sets off the shortcut. That shortcut is only a label: the key itself is bound in the
 * accelerator table.
 */
#include "res/MenuResources.h"

#include "res/Resource.h"

namespace resources {

namespace {

using fw::MenuItem;

MenuItem FilePopup()
{
    // A grayed entry that holds the place of the recent files, under the first of their ids.
    MenuItem recentFile = MenuItem::Command("Recent File", ID_FILE_MRU_FILE1);
    recentFile.grayed = true;
    return MenuItem::Popup("&File",
        {MenuItem::Command("&New\tCtrl+N", ID_FILE_NEW), MenuItem::Command("&Open...\tCtrl+O", ID_FILE_OPEN),
            MenuItem::Command("&Save\tCtrl+S", ID_FILE_SAVE), MenuItem::Command("Save &As...", ID_FILE_SAVE_AS),
            MenuItem::Separator(), recentFile, MenuItem::Separator(), MenuItem::Command("E&xit", ID_APP_EXIT)});
}

// Built afresh on each call, so the Edit menu and the Edit popup each own their copy and a change
// here reaches both.
std::vector<MenuItem> ClipboardEntries()
{
    return {MenuItem::Command("Cu&t\tCtrl+X", ID_EDIT_CUT), MenuItem::Command("&Copy\tCtrl+C", ID_EDIT_COPY),
        MenuItem::Command("&Paste\tCtrl+V", ID_EDIT_PASTE)};
}

MenuItem EditPopup()
{
    std::vector<MenuItem> entries{MenuItem::Command("&Undo\tCtrl+Z", ID_EDIT_UNDO),
        MenuItem::Command("&Redo\tCtrl+Y", ID_EDIT_REDO), MenuItem::Separator()};
    // The loop keeps the returned vector alive while it runs, so its entries can be moved out
    // instead of copied.
    for (MenuItem& entry : ClipboardEntries())
        entries.push_back(std::move(entry));
    return MenuItem::Popup("&Edit", std::move(entries));
}

MenuItem ViewPopup()
{
    // Built first because it goes in as the last entry of the look menu below.
    const MenuItem office2007 = MenuItem::Popup("Office 200&7",
        {MenuItem::Command("&Blue Style", ID_VIEW_APPLOOK_OFF_2007_BLUE),
            MenuItem::Command("B&lack Style", ID_VIEW_APPLOOK_OFF_2007_BLACK),
            MenuItem::Command("&Silver Style", ID_VIEW_APPLOOK_OFF_2007_SILVER),
            MenuItem::Command("&Aqua Style", ID_VIEW_APPLOOK_OFF_2007_AQUA)});
    const MenuItem applicationLook = MenuItem::Popup("&Application Look",
        {MenuItem::Command("Windows &2000", ID_VIEW_APPLOOK_WIN_2000),
            MenuItem::Command("Office &XP", ID_VIEW_APPLOOK_OFF_XP),
            MenuItem::Command("&Windows XP", ID_VIEW_APPLOOK_WIN_XP),
            MenuItem::Command("Office 200&3", ID_VIEW_APPLOOK_OFF_2003),
            MenuItem::Command("Visual Studio 200&5", ID_VIEW_APPLOOK_VS_2005),
            MenuItem::Command("Visual Studio 200&8", ID_VIEW_APPLOOK_VS_2008), office2007});
    return MenuItem::Popup("&View", {MenuItem::Command("&Caption Bar", ID_VIEW_CAPTION_BAR), applicationLook});
}

MenuItem HelpPopup()
{
    return MenuItem::Popup("&Help", {MenuItem::Command("&About Fotoweld...", ID_APP_ABOUT)});
}

// The four Office 2007 entries send the same ids as those in the View menu, so either menu picks
// the same look; the Windows 7 entry is in this one only.
MenuItem ThemeMenu()
{
    return MenuItem::Popup({},
        {MenuItem::Command("Office 2007 (&Blue Style)", ID_VIEW_APPLOOK_OFF_2007_BLUE),
            MenuItem::Command("Office 2007 (B&lack Style)", ID_VIEW_APPLOOK_OFF_2007_BLACK),
            MenuItem::Command("Office 2007 (&Silver Style)", ID_VIEW_APPLOOK_OFF_2007_SILVER),
            MenuItem::Command("Office 2007 (&Aqua Style)", ID_VIEW_APPLOOK_OFF_2007_AQUA),
            MenuItem::Command("Win&dows 7", ID_VIEW_APPLOOK_WINDOWS_7)});
}

} // namespace

void AddMenus(std::map<UINT, fw::MenuItem>& menus)
{
    menus[IDR_MAINFRAME] = MenuItem::Popup({}, {FilePopup(), EditPopup(), ViewPopup(), HelpPopup()});
    // Unlike the style menu, the root here holds a single popup, with the commands one level
    // further down.
    menus[IDR_POPUP_EDIT] = MenuItem::Popup({}, {MenuItem::Popup("Edit", ClipboardEntries())});
    menus[IDR_THEME_MENU] = ThemeMenu();
}

} // namespace resources
