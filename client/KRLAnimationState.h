// The names of the represent library's 26 animation states (KRLAnimation's
// nState), as the animation view and rltool show them. Window-free.
#pragma once

// The state's name; the empty text for a value that is not a state.
const wchar_t* GetAnimationStateName(int nState);
