// The server's greeting check on any stream of pipe messages: no read or write beyond a buffer;
// it takes no more than the first frame, so what follows stays for the receiver; a well-formed
// first frame passes exactly when its text is the greeting, alone or followed by a zero byte, and
// fits the check's plain area; and nothing else passes unless it decrypts to the greeting.
#include "transport/ChannelSettings.h"
#include "transport/CSymmetryCrypt.h"
#include "DecryptChecks.h"
#include "ExactBuffer.h"
#include "FuzzCheck.h"
#include "pipe/GreetingCheck.h"
#include "transport/KeyBlock.h"
#include "ScriptedPeer.h"

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool IsGreetingText(const Bytes& text) {
    return text.size() >= kHandshakeGreetingLen && text.size() <= GreetingCheck::kPlainAreaSize &&
           std::memcmp(text.data(), kHandshakeGreeting, kHandshakeGreetingLen) == 0 &&
           (text.size() == kHandshakeGreetingLen || text[kHandshakeGreetingLen] == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptedPeer peer(data, size, 3);
    const ScriptedSource& source = peer.Source();
    const PipeScript& script = peer.Script();
    const bool withCipher = peer.ReaderCipher() != nullptr;
    const bool verdict = GreetingCheck::Run(peer.Source(), peer.ReaderCipher());
    Require(source.MessagesTaken() <= 2, "read beyond the first frame");

    if (!script.LeadingFrames().empty()) {
        Require(source.MessagesTaken() == 2, "a well-formed first frame was not read whole");
        const bool expected = withCipher && IsGreetingText(script.LeadingFrames()[0].message);
        Require(verdict == expected, "wrong verdict on a well-formed first frame");
    } else if (verdict) {
        Require(withCipher && source.MessagesTaken() == 2, "passed without a cipher or a body");
        const ExactBuffer body(script.Writes()[1]);
        const KeyBlock key;
        Bytes text;
        const DecryptCall call{&body, int32_t(body.Size()), key.Data(),
                               GreetingCheck::kPlainAreaSize, NullArg::None};
        Require(DecryptChecked(peer.Cipher(), call, &text) && IsGreetingText(text),
                "passed a first frame that is not the greeting");
    }
    return 0;
}
