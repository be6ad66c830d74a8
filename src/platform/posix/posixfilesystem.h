// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"

namespace ambrel {

// readdir() with d_type: one stat only for links and file systems that give no type.
class PosixFileSystem final : public FileSystem
{
public:
    Listing list(const QByteArray& folder) const override;
};

} // namespace ambrel
