// The class information of the file-open dialog. It is not registered for
// streaming: a dialog in a definition is the inert class the service registers.
#include "platform/controls/Dialogs.h"

VLX_PLAIN_CLASS(TOpenDialog)
