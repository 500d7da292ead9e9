#pragma once
#include "IBenchPart.h"

#include "transport/CSymmetryCrypt.h"
#include <cstdint>
#include <vector>

// Encrypt and Decrypt against the bare block function run over the same blocks, chained and
// serial as the mode runs them: the mode cannot go faster than that loop.
class CipherBench : public IBenchPart {
  public:
    CipherBench();
    bool RunOnce(BenchTable& table, bool record) override;

    static constexpr int32_t kSizes[] = {64, 4096, 65526};
    static constexpr const char* kGroup = "cipher";
    static constexpr const char* kEncrypt = "Encrypt";
    static constexpr const char* kDecrypt = "Decrypt";
    static constexpr const char* kBareEncrypt = "bare TeaEncryptBlock chain";
    static constexpr const char* kBareDecrypt = "bare TeaDecryptBlock chain";

  private:
    struct Buffers {
        int32_t len = 0;
        int32_t encLen = 0;
        std::vector<uint8_t> plain, cipherText, out;
    };

    bool RunSize(Buffers& b, BenchTable& table, bool record);

    CSymmetryCrypt cipher_;
    std::vector<Buffers> buffers_;
};
