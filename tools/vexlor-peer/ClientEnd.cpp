/*
 * Gives the base a new client object with its matching exports, and connects only once that object
 * is initialised and observed.
 */
#include "ClientEnd.h"

ClientEnd::ClientEnd(ChannelEvents& events)
    : ObjectEnd(
          events, CreateClientProcMsgObject(),
          {&ReleaseClientProcMsgObject, &ProcMsgClientLastCause, &ProcMsgClientServerProcessId}) {}

bool ClientEnd::Open(const char* pipeName) {
    IClientProcMsgObject* client = Initialised();
    if (!client)
        return false;
    client->Connect(pipeName);
    return true;
}
