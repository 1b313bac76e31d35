// QVLogParam: the record the program opens its log with. Kept apart from the
// Windows entry so that its bytes can be checked on any platform.
#pragma once

#include "platform/QVBase.h"

// Clears the record and fills it: the folder "<pcszCurrentDirectory>\logs"
// (cut to the field's size), the identity "BraskSingleton", the option word 1
// and the value 131072. FALSE when an argument is missing or a field cannot
// be written.
BOOL FillLogParam(const char* pcszCurrentDirectory, QVLOG_PARAM* pParam);
