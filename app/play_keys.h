// The keys of kavri-sim play, one table for the window's help, `play --help` and the README.
#pragma once

#include <span>
#include <string>

namespace kavri::app {

struct PlayKey {
    const char* keys;
    const char* does;
};

std::span<const PlayKey> playKeys();

// The table as text, one key a line, for a terminal.
std::string playKeysText();

} // namespace kavri::app
