/*
 * Maps each result code to its own identifier as a string literal, so the pointer stays valid for
 * the whole run and callers free nothing. PeerLoop puts it after the number in its failure lines.
 */
#include "ResultName.h"

const char* ResultName(ProcMsgResult code) {
    switch (code) {
    case ProcMsgOk:
        return "ProcMsgOk";
    case ProcMsgNotSent:
        return "ProcMsgNotSent";
    case ProcMsgNullArgument:
        return "ProcMsgNullArgument";
    case ProcMsgNotInitialised:
        return "ProcMsgNotInitialised";
    case ProcMsgConnectFailed:
        return "ProcMsgConnectFailed";
    case ProcMsgNoPipeName:
        return "ProcMsgNoPipeName";
    case ProcMsgNullPipePath:
        return "ProcMsgNullPipePath";
    case ProcMsgNoSecurityMemory:
        return "ProcMsgNoSecurityMemory";
    case ProcMsgAccessListNotSet:
        return "ProcMsgAccessListNotSet";
    case ProcMsgCreatePipeFailed:
        return "ProcMsgCreatePipeFailed";
    case ProcMsgTransportMissing:
        return "ProcMsgTransportMissing";
    case ProcMsgNoSuchPipe:
        return "ProcMsgNoSuchPipe";
    case ProcMsgOpenPipeFailed:
        return "ProcMsgOpenPipeFailed";
    }
    // Reached by a value without a case above; the result is never null, so callers can append it
    // to a string unchecked.
    return "unknown";
}
