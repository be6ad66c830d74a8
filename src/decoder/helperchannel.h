// SPDX-License-Identifier: MIT

#pragma once

#include "decoder/decoder.h"

#include <cstddef>
#include <memory>
#include <string>

// The decoder helper's side of its channel to the program, as each platform gives it
// (platform/<name>/helperchannel.cpp).
namespace ambrel::helper {

// Confines this process for good, before it reads a byte of any file: afterwards it can read
// and seek the file it is handed, write to the program, manage its own memory and exit, and
// nothing else. False, with the reason, when the system refuses: the helper then decodes nothing.
bool confine(std::string* why);

// Waits for the program to hand over the file to decode; nullptr when the program has gone
// or handed over something else.
std::unique_ptr<SoundSource> receiveFile();

// Writes all of `bytes` to the program; false when it has gone.
bool send(const void* bytes, std::size_t count);

} // namespace ambrel::helper
