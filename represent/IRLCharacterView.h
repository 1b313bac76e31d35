// IRLCharacterView: what the represent context needs of the character view.
// The view (views/KCharacterView) implements it and sets s_pRLCharacterView
// to itself when it is created, and back to null when it goes; the find
// command reaches the view only through this pointer, so the represent layer
// holds no window code and its tests link a test double in the view's place.
#pragma once

#include "platform/QVTypes.h"

class IRLCharacterView
{
public:
    // selects the NPC's row, scrolls it to the top and shows the NPC with
    // its animations
    virtual void SelectCharacter(DWORD dwRepresentID) = 0;

protected:
    ~IRLCharacterView() {}
};

// The character view while it exists; null before it is created and after
// it is gone. Defined in the represent layer, set by the view.
extern IRLCharacterView* s_pRLCharacterView;
