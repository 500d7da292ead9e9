// How messages look on the command line: received ones as output lines, hex input lines as
// bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// "recv LEN TEXT": TEXT is the message itself when every byte is printable ASCII (and hex is
// false), else "hex:" and two lower-case digits per byte.
std::string FormatReceived(int32_t length, const void* data, bool hex);

// Reads a line of hex bytes: pairs of digits, optionally after "hex:", with blanks allowed
// between pairs. Returns false for anything else.
bool ParseHexLine(const std::string& line, std::vector<uint8_t>* bytes);
