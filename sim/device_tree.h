// The nodes of the device's tree of names, shared by its two halves.
#pragma once

#include "device_files.h"

#include <functional>

namespace kavri::sim {

struct DeviceFiles::Node {
    std::string relative; // the host path from the device folder, "" for the root
    std::u16string name;  // the host name as the phone shows it
    Node* parent = nullptr;
    bool folder = false;
    int watch = -1;
    std::map<std::u16string, std::unique_ptr<Node>, std::less<>> children; // by folded name
    uintmax_t size = 0;
    uint64_t version = 0;
    FileBytes bytes; // read on first use, dropped when the host file changes
};

// Only documents are kept in memory; a longer file is read afresh when it is asked for.
FileBytes keptInMemory(std::vector<uint8_t> bytes);

// A name the phone can hold: not ".", "..", empty, or with a character its file system refuses.
bool validComponent(std::u16string_view name);
// The names of a device path; false for a path that could leave the device's folder.
bool splitDevicePath(std::u16string_view path, std::vector<std::u16string_view>& names);

} // namespace kavri::sim
