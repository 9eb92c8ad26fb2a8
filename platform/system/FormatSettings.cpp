// The process-wide number and date format settings.
#include "platform/system/FormatSettings.h"

TFormatSettings FormatSettings;
