// The text of every result code and cause of the public header.
#include "VexlorProcMsgHelper.h"

// Returns a string literal on every path, so the result is never null and must not be freed or
// written to. The literals are part of the module's image: a caller that keeps the pointer past
// the library's unload must copy the text first.
extern "C" const char* __cdecl ProcMsgResultText(ProcMsgResult code) {
    switch (code) {
    case ProcMsgOk:
        return "success";
    case ProcMsgNotSent:
        // Sums up three reasons that also have codes of their own below: ProcMsgNotConnected,
        // ProcMsgTooLong and ProcMsgWriteFailed.
        return "the message was not sent (not connected, too long, or the write failed)";
    case ProcMsgNullArgument:
        return "a null argument (data, name buffer or pipe name)";
    case ProcMsgNotInitialised:
        return "the object is not initialised: call Init first";
    case ProcMsgConnectFailed:
        // The broad outcome; ProcMsgConnectTimedOut and ProcMsgGreetingRefused tell its two
        // reasons apart. Adjacent literals are joined as they stand, so the space that ends the
        // first piece keeps the words separate.
        return "no client was connected (none came within the connect wait, or its greeting was "
               "refused)";
    case ProcMsgNoPipeName:
        return "no pipe name could be made (the name buffer is empty)";
    case ProcMsgNullPipePath:
        return "no pipe path";
    case ProcMsgNoSecurityMemory:
        return "no memory for the pipe's security descriptor";
    case ProcMsgAccessListNotSet:
        return "the pipe's access list could not be set";
    case ProcMsgCreatePipeFailed:
        return "the pipe could not be created (CreateNamedPipeA failed)";
    case ProcMsgTransportMissing:
        return "the connection could not be set up (no memory, window or thread for it)";
    case ProcMsgNoSuchPipe:
        return "no such pipe, or no free instance of it in time";
    case ProcMsgOpenPipeFailed:
        return "the pipe could not be opened, its server runs as another user, or the greeting "
               "could not be written";
    case ProcMsgConnectTimedOut:
        // The 30 s is plain text, not computed from VEXLOR_CONNECT_WAIT_MS. Whoever changes that
        // default must change the wording too; the same goes for the send bound and the busy wait
        // below.
        return "timed out: no client connected within the connect wait "
               "(VEXLOR_CONNECT_WAIT_MS, 30 s by default)";
    case ProcMsgGreetingRefused:
        return "greeting refused: the client's first message was not the greeting (most often "
               "the two builds' settings differ)";
    case ProcMsgGreetingMissing:
        return "no greeting: the client sent nothing within 5 s, or left";
    case ProcMsgConnectError:
        return "the wait for a client failed";
    case ProcMsgNoWindow:
        return "no hidden window could be made on this thread";
    case ProcMsgNoThread:
        return "no worker thread could be started";
    case ProcMsgNoMemory:
        return "out of memory";
    case ProcMsgTooLong:
        // By this wording 65526 bytes still fit, while 65527 or -1 gets this code. The figure is
        // fixed text and has to follow the real limit by hand.
        return "too long: the message is longer than 65526 bytes, or its length is negative";
    case ProcMsgNotConnected:
        return "not connected";
    case ProcMsgPeerGone:
        return "the peer has gone: its end of the pipe is closed";
    case ProcMsgSendTimedOut:
        return "timed out: the peer read nothing within the send bound "
               "(VEXLOR_SEND_BOUND_MS, 5 s by default), and the channel ended";
    case ProcMsgWriteFailed:
        return "the write to the pipe failed";
    case ProcMsgPipeBusy:
        return "the pipe is busy: another client held it past the busy wait "
               "(VEXLOR_CLIENT_BUSY_WAIT_MS, 2 s by default)";
    case ProcMsgServerOtherUser:
        return "refused: the pipe's server runs as another user";
    case ProcMsgWrongThread:
        return "refused: called off the thread that loaded the library";
    }
    // The switch has no default, so a value that matches no case arrives here. A new result code
    // without its own case would get this text as well.
    return "unknown result code";
}
