// Resource numbers of BraskSingleton.exe, shared by the .rc and the code.
#pragma once

#define IDI_BRASK               104     // the program's icon
#define IDR_MAIN_MENU           105     // the main window's menu

// main menu commands
#define ID_FILE_PACK            40016   // grayed
#define ID_FILE_UNPACK          40017   // grayed
#define ID_FILE_FIND            40004
#define ID_FILE_RESTORE_ALL     40027
#define ID_FILE_EXIT            40002
#define ID_VIEW_NAME            40010
#define ID_VIEW_TITLE           40012
#define ID_HELP_OPERATION       40007
#define ID_HELP_VERSION         40008
#define ID_HELP_CONTACT_ISSUES  40028
#define ID_HELP_CONTACT_SOURCE  40029

// find dialog and help dialog of the main menu
#define IDD_FIND                107
#define IDD_HELP                110
#define IDC_FIND_NAME           1001    // find: the name typed
#define IDC_HELP_GLOBAL         1001    // help: what the whole program does
#define IDC_HELP_CHARACTER      1002    // help: what the character list does
