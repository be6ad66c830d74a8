// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

#include <optional>

namespace ambrel {

// What one click of the filter toggle shows, given the filter flag before the click.
struct FilterState {
    QString caption; // the filter button's caption
    bool checked; // the menu command's check mark
    qint16 flag; // the flag's new value
    QString pattern; // the file list's pattern
};

// 1 -> WAV files only, 0 -> all files; any other flag value changes nothing (nullopt).
std::optional<FilterState> filterToggleTarget(qint16 flag);

} // namespace ambrel
