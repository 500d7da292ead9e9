/*
 * Turns a received message into one output line, and a line of hex digits into bytes. Text with
 * any byte outside printable ASCII is shown as hex, so a line break in a message cannot split the
 * output line.
 */
#include "MessageText.h"

namespace {

bool IsPrintable(const uint8_t* bytes, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7e)
            return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string FormatReceived(int32_t length, const void* data, bool hex) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A negative length or null data is shown as an empty message.
    if (length < 0 || !bytes)
        length = 0;
    std::string line = "recv " + std::to_string(length) + " ";
    if (!hex && IsPrintable(bytes, length)) {
        line.append(reinterpret_cast<const char*>(bytes), size_t(length));
        return line;
    }
    static const char kDigits[] = "0123456789abcdef";
    line += "hex:";
    for (int32_t i = 0; i < length; ++i) {
        // High half first: 0x3f gives 3, then 15, written as "3f".
        line += kDigits[bytes[i] >> 4];
        line += kDigits[bytes[i] & 15];
    }
    return line;
}

bool ParseHexLine(const std::string& line, std::vector<uint8_t>* bytes) {
    bytes->clear();
    size_t i = line.compare(0, 4, "hex:") == 0 ? 4 : 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        // A last digit without a partner, as in "0a f", fails the line; the pairs read before it
        // stay in *bytes.
        if (i + 1 == line.size())
            return false;
        const int high = HexDigit(line[i]);
        const int low = HexDigit(line[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes->push_back(uint8_t(high * 16 + low));
        i += 2;
    }
    return true;
}
