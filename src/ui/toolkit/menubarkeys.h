// SPDX-License-Identifier: MIT

#pragma once

class QMainWindow;

namespace ambrel {

// F10 in `window` takes the keyboard to its menu bar, as a lone Alt press does: the first
// menu's title is highlighted, the arrow keys move between the titles, Down or Enter opens
// one, and Escape goes back to the control that had the focus. A second F10 leaves as well.
void letF10ReachMenuBar(QMainWindow* window);

} // namespace ambrel
