#pragma once
#include <string>
#include <vector>

// Looks for the two settings in texts: the 16 characters of the key phrase that key the cipher
// (and so the whole phrase), and the greeting.
class SecretScan {
  public:
    static bool In(const std::string& text);
    static bool AnyIn(const std::vector<std::string>& texts);
};
