// The header's name of a result code or cause, for messages people read.
#pragma once
#include "VexlorProcMsgHelper.h"

// "ProcMsgNoSuchPipe" for 12 and so on; "unknown" for a code the header does not name.
const char* ResultName(ProcMsgResult code);
