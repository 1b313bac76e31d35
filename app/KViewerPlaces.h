// KViewerPlaces: where the player put the two list windows, kept for the
// next start in the viewer's own settings file "BraskSingleton.ini" beside
// the program. The file is written at shutdown through a new temporary in
// the same folder, flushed and renamed over the old one, so a crash leaves
// the old file or the new one, never a part. A missing file, or one that
// does not read as this program wrote it, gives the first places; so does a
// place that no screen shows.
//
// Rules for callers: main thread only; the places are screen pixels of the
// whole window (GetWindowRect).
#pragma once

#include "platform/QVTypes.h"

#include <string>

#define KVIEWER_PLACES_FILE      "BraskSingleton.ini"
#define KVIEWER_PLACES_MAX_SIZE  4096              // bytes: a longer file is no file of ours

struct KWINDOW_PLACE
{
    BOOL bSet;                                      // read from the file, or taken from the window
    int  x;
    int  y;
    int  nWidth;
    int  nHeight;
};

struct KVIEWER_PLACES
{
    KWINDOW_PLACE Character;                        // the character list window
    KWINDOW_PLACE Animation;                        // the animation list window
};

// The text of the file and back. ParseViewerPlaces is FALSE for a text
// that is damaged (a line that is no "[Places]", "Key=x,y,width,height" or
// blank; a number out of range; a key twice), and then sets nothing.
std::string FormatViewerPlaces(const KVIEWER_PLACES& Places);
BOOL        ParseViewerPlaces(const char* pcszText, size_t uSize, KVIEWER_PLACES* pPlaces);

// pcszPath: the settings file. Load is FALSE when it is missing (nothing
// logged) or damaged (a log line); Save is FALSE (logged) when it cannot be
// written, and the old file stays.
BOOL LoadViewerPlaces(const char* pcszPath, KVIEWER_PLACES* pPlaces);
BOOL SaveViewerPlaces(const char* pcszPath, const KVIEWER_PLACES& Places);

// the place of a window, and a window moved to a place that a screen shows
// (FALSE, unmoved, for a place off every screen)
KWINDOW_PLACE GetWindowPlace(HWND hWnd);            // bSet FALSE for a minimised or missing window
BOOL          IsPlaceOnScreen(const KWINDOW_PLACE& Place);
