// Windows tells Qt every state change as it happens.
#include "platform/windowstates.h"

void tellClearedWindowStates() {}
