/*
 * Runs the cipher on exactly sized buffers and compares the outcome with what the first cipher
 * block predicts. Rejections that can be foreseen from the arguments and that block must leave no
 * trace; otherwise the announced length must be reported even if Decrypt then fails. The round
 * trip chains the encrypting and decrypting checks, so both hold for re-encrypted text too.
 */
#include "DecryptChecks.h"
#include "FuzzCheck.h"

namespace {

// The plain length that the first block announces: the cipher text length less the overhead
// and the fill bytes counted in the header byte.
int32_t AnnouncedPlainLen(const uint8_t* text, int32_t len, const uint8_t* key) {
    // The low three bits of the first decrypted byte count the fill. For 16 bytes of text, a fill
    // of 3 announces 3 plain bytes, while a fill of 7 gives -1, which no valid text can have.
    uint8_t first[8];
    CSymmetryCrypt::TeaDecryptBlock(text, key, first);
    return len - (first[0] & 7) - kCipherOverhead;
}

} // namespace

bool DecryptChecked(CSymmetryCrypt& cipher, const DecryptCall& c, std::vector<uint8_t>* plain) {
    // A negative capacity gets an empty buffer, yet Decrypt is still told the negative number.
    ExactBuffer out(c.capacity > 0 ? size_t(c.capacity) : 0);
    int32_t outLen = c.capacity;
    const int32_t result = cipher.Decrypt(c.null == NullArg::In ? nullptr : c.text->Data(), c.len,
                                          c.null == NullArg::Key ? nullptr : c.key,
                                          c.null == NullArg::Out ? nullptr : out.Data(),
                                          c.null == NullArg::OutLen ? nullptr : &outLen);
    Require(result == 0 || result == 1, "result is neither 0 nor 1");

    const bool badShape = c.len < 16 || c.len % 8 != 0;
    // The shape is tested first, so the block is read only when the text has at least 16 bytes. It
    // uses the real text and key even when Decrypt was given null for one.
    const int32_t announced = badShape ? -1 : AnnouncedPlainLen(c.text->Data(), c.len, c.key);
    if (c.null != NullArg::None || badShape || announced < 0 || c.capacity < announced) {
        Require(result == 0, "accepted what must be rejected before any output");
        Require(outLen == c.capacity, "out-length changed on an early rejection");
        Require(out.UntouchedFrom(0), "output written on an early rejection");
        return false;
    }
    Require(outLen == announced, "out-length is not the announced plain length");
    Require(out.UntouchedFrom(size_t(announced)), "wrote past the plain length");
    // Past the early checks a rejection may leave plain bytes in the output, so only the length
    // and the bytes beyond it are checked.
    if (result == 0)
        return false;
    plain->assign(out.Data(), out.Data() + announced);
    return true;
}

std::vector<uint8_t> EncryptChecked(CSymmetryCrypt& cipher, const std::vector<uint8_t>& message,
                                    const uint8_t* key) {
    const ExactBuffer source(message);
    ExactBuffer text(size_t(cipher.GetEncryptLen(int32_t(message.size()))));
    // Starts at -1, so a length that Encrypt never sets is caught.
    int32_t textLen = -1;
    cipher.Encrypt(source.Data(), int32_t(message.size()), key, text.Data(), &textLen);
    Require(textLen == int32_t(text.Size()), "Encrypt reported another length");
    return std::vector<uint8_t>(text.Data(), text.Data() + text.Size());
}

void RequireRoundTrip(CSymmetryCrypt& cipher, const std::vector<uint8_t>& plain, int32_t len,
                      const uint8_t* key) {
    const ExactBuffer text(EncryptChecked(cipher, plain, key));
    // Lengths are compared rather than bytes, since random bytes go into each encryption.
    Require(text.Size() == size_t(len), "re-encrypted text differs in length");
    std::vector<uint8_t> again;
    // The capacity is exactly the plain size, the smallest that must be accepted.
    const DecryptCall call{&text, len, key, int32_t(plain.size()), NullArg::None};
    Require(DecryptChecked(cipher, call, &again), "re-encrypted text was rejected");
    Require(again == plain, "re-encrypted text decrypts to other bytes");
}
