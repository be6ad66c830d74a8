// SPDX-License-Identifier: MIT

#include "core/browse/filtertoggle.h"

namespace ambrel {

std::optional<FilterState> filterToggleTarget(qint16 flag)
{
    // Each state carries the opposite flag, so passing it back alternates the two; the caption
    // names what the next click does.
    if (flag == 1)
        return FilterState { QStringLiteral("Disable Filtering"), true, 0, QStringLiteral("*.wav") };
    if (flag == 0)
        return FilterState { QStringLiteral("Enable Filtering"), false, 1, QStringLiteral("*.*") };
    return std::nullopt;
}

} // namespace ambrel
