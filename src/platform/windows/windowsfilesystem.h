// SPDX-License-Identifier: MIT

#pragma once

#include "core/browse/filesystem.h"

namespace ambrel {

// Lists a folder with FindFirstFileExW (basic information, large fetches). Hidden and system
// entries are left out, as Explorer leaves them out; names come as WTF-8.
class WindowsFileSystem final : public FileSystem
{
public:
    Listing list(const QByteArray& folder) const override;
};

} // namespace ambrel
