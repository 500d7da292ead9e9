/*
 * Finds the DLL already loaded in this process, takes its path and reads two strings from the
 * version resource of that file. Each step that fails puts its own reason in *error and ends the
 * reading, so *out may be partly filled by then.
 */
#include "LibraryVersion.h"

#include <windows.h>

#include <vector>

namespace {

bool QueryString(const std::vector<char>& block, const char* key, std::string* out) {
    // Looks in this one string table, so a value kept under another language or code page counts
    // as absent.
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + key;
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) ||
        !value || length == 0)
        return false;
    out->assign(value); // the value ends in a zero within length
    return true;
}

} // namespace

bool ReadLoadedLibraryVersion(LibraryVersion* out, std::string* error) {
    const HMODULE module = GetModuleHandleA("VexlorProcMsgHelper.dll");
    if (!module) {
        *error = "VexlorProcMsgHelper.dll is not loaded";
        return false;
    }
    char path[MAX_PATH * 2] = {};
    const DWORD pathLength = GetModuleFileNameA(module, path, sizeof path);
    // A path too long for the buffer is cut off and the returned length reaches the buffer's size.
    if (pathLength == 0 || pathLength >= sizeof path) {
        *error = "the DLL's path is unknown";
        return false;
    }
    out->path = path;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    std::vector<char> block(size);
    if (size == 0 || !GetFileVersionInfoA(path, 0, size, block.data())) {
        *error = out->path + " has no version resource";
        return false;
    }
    if (!QueryString(block, "FileVersion", &out->version) ||
        !QueryString(block, "ChannelFingerprint", &out->fingerprint)) {
        *error = out->path + " has no FileVersion or ChannelFingerprint";
        return false;
    }
    return true;
}
