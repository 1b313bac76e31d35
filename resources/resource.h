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

// ---- character and animation views (views/): menu 106, dialogs 108, 109, 111
#ifndef IDC_STATIC
#define IDC_STATIC                  (-1)    // labels and group boxes
#endif
#define IDR_CHARACTER_MENU          106     // the character list's pop-up menu
#define IDD_CHARACTER_PROPERTY      108     // the NPC's details
#define IDD_REPLACE                 109     // the represent ID to copy from
#define IDD_ANIMATION               111     // the animation's details

#define ID_CHARACTER_REPLACE        40022
#define ID_CHARACTER_PROPERTY       40023
#define ID_CHARACTER_RESTORE        40025

// dialog 108
#define IDC_PROPERTY_NAME           1001
#define IDC_PROPERTY_TITLE          1002
#define IDC_PROPERTY_MAP            1003
#define IDC_PROPERTY_FORCE          1004
#define IDC_PROPERTY_SPECIES        1005
#define IDC_PROPERTY_LEVEL          1006
#define IDC_PROPERTY_MDL_FILE       1007
#define IDC_PROPERTY_LIFE           1008
#define IDC_PROPERTY_MANA           1009
#define IDC_PROPERTY_SELECTABLE     1010
#define IDC_PROPERTY_PLAYER_MODEL   1011
#define IDC_PROPERTY_HEIGHT         1012
#define IDC_PROPERTY_TINT           1013
#define IDC_PROPERTY_TINT_TABLE     1014
#define IDC_PROPERTY_MDL_SCALE      1015
#define IDC_PROPERTY_SOCKET_SCALE   1016
#define IDC_PROPERTY_AVATAR         1017
#define IDC_PROPERTY_MARK           1018
#define IDC_PROPERTY_WALK_SPEED     1019    // left empty
#define IDC_PROPERTY_RUN_SPEED      1020    // left empty
#define IDC_PROPERTY_JUMP_SPEED     1021    // left empty

// dialog 109
#define IDC_REPLACE_OLD             1001
#define IDC_REPLACE_NEW             1002

// dialog 111
#define IDC_ANIMATION_ID            1001
#define IDC_ANIMATION_STATE         1002
#define IDC_ANIMATION_FILE          1003
#define IDC_ANIMATION_TRACK         1004
#define IDC_ANIMATION_PLAY_MODE     1005
#define IDC_ANIMATION_SPEED         1006
// ---- end of the character and animation views
