// Every step of the lifecycle explorer, one row each: its identifier, the name a sequence prints,
// its tier, its role in the enumeration, and what the run does for it (run is the SequenceRun of
// LifecycleWorld.cpp). A new step is one more row here, and one line of the README's list.
// Included where a file defines LIFECYCLE_STEP(id, name, tier, role, action...); no include guard.
//
// Roles: kCall, a plain step; kPump, the host dispatching its messages; kRelease, a release (never
// last: the run releases after its last step anyway); kPeerOpen and kPeerExit, a peer process and
// its end (an exit needs an open before it); kInCallback, a call made from inside the next
// observer call of its object.

// The server object.
LIFECYCLE_STEP(ServerCreatePipe, "S.create", Once, kCall, run.CreatePipe(run.Server()))
LIFECYCLE_STEP(ServerWaitConnect, "S.wait", Once, kCall, run.WaitConnect(run.Server()))
// CreatePipe and WaitConnect, as a host listens in one go.
LIFECYCLE_STEP(ServerListen, "S.listen", Core, kCall, run.Listen(run.Server()))
LIFECYCLE_STEP(ServerClosePipe, "S.close", Core, kCall, run.ClosePipe(run.Server()))
LIFECYCLE_STEP(ServerSend, "S.send", Core, kCall, run.Send(run.Server(), kSmallMessage))
// The host releases it and takes a fresh server object.
LIFECYCLE_STEP(ServerRelease, "S.release", Core, kRelease, run.Release(run.Server()))
// Once the outcome of what runs has come, a second attempt on the server's object with no new
// pipe: it fails at once, whatever connection the object holds.
LIFECYCLE_STEP(ServerWaitAgain, "S.again", Once, kCall, run.WaitAgain(run.Server()))

// The client object. Connect goes to the newest short name any CreatePipe wrote.
LIFECYCLE_STEP(ClientConnect, "C.connect", Core, kCall, run.Connect(run.Client(), run.Newest()))
// To the name before the newest, or to one that never existed.
LIFECYCLE_STEP(ClientConnectStale, "C.stale", Once, kCall,
               run.Connect(run.Client(), run.BeforeNewest()))
LIFECYCLE_STEP(ClientClosePipe, "C.close", Core, kCall, run.ClosePipe(run.Client()))
LIFECYCLE_STEP(ClientSend, "C.send", Core, kCall, run.Send(run.Client(), kSmallMessage))
LIFECYCLE_STEP(ClientRelease, "C.release", Once, kRelease, run.Release(run.Client()))
// ClosePipe and Connect to the newest name with no dispatch between, once the client's reader had
// time to take what was sent to it.
LIFECYCLE_STEP(ClientReconnect, "C.reconnect", Once, kCall, run.Reconnect(run.Client()))

// The host dispatches its messages until nothing more is due; no other step does.
LIFECYCLE_STEP(Pump, "pump", Core, kPump, run.Pump())
// Largest messages until one is not sent (the send bound), then a few small ones; last only, as
// it can cost seconds.
LIFECYCLE_STEP(ServerFlood, "S.flood", Last, kCall, run.Flood(run.Server()))
LIFECYCLE_STEP(ClientFlood, "C.flood", Last, kCall, run.Flood(run.Client()))
// A peer process opens the newest name, greets and then reads nothing; and its end.
LIFECYCLE_STEP(PeerOpen, "peer.open", Once, kPeerOpen, run.PeerOpen())
LIFECYCLE_STEP(PeerExit, "peer.exit", Once, kPeerExit, run.PeerExit())

// The same calls, made from inside the next observer call of the server or the client object.
LIFECYCLE_STEP(InServerListen, "@S.listen", Once, kInCallback,
               run.Arm(run.Server(), LifecycleStep::ServerListen))
LIFECYCLE_STEP(InServerClose, "@S.close", Once, kInCallback,
               run.Arm(run.Server(), LifecycleStep::ServerClosePipe))
LIFECYCLE_STEP(InServerSend, "@S.send", Once, kInCallback,
               run.Arm(run.Server(), LifecycleStep::ServerSend))
LIFECYCLE_STEP(InServerRelease, "@S.release", Once, kInCallback,
               run.Arm(run.Server(), LifecycleStep::ServerRelease))
LIFECYCLE_STEP(InClientConnect, "@C.connect", Once, kInCallback,
               run.Arm(run.Client(), LifecycleStep::ClientConnect))
LIFECYCLE_STEP(InClientClose, "@C.close", Once, kInCallback,
               run.Arm(run.Client(), LifecycleStep::ClientClosePipe))
LIFECYCLE_STEP(InClientSend, "@C.send", Once, kInCallback,
               run.Arm(run.Client(), LifecycleStep::ClientSend))
LIFECYCLE_STEP(InClientRelease, "@C.release", Once, kInCallback,
               run.Arm(run.Client(), LifecycleStep::ClientRelease))
