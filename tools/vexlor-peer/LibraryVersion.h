// What the VexlorProcMsgHelper.dll this process loaded says of itself in its version resource.
#pragma once
#include <string>

struct LibraryVersion {
    std::string path;        // the file that was loaded
    std::string version;     // its FileVersion
    std::string fingerprint; // its ChannelFingerprint: builds that connect share it
};

// Reads the loaded DLL's version resource. False, with the reason in *error, when the DLL is not
// loaded or its resource lacks a value.
bool ReadLoadedLibraryVersion(LibraryVersion* out, std::string* error);
