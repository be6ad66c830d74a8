// SPDX-License-Identifier: MIT

#pragma once

// Marks a function on the path of every clock tick. The linker keeps such functions next to
// each other, so a tick after 16 ms of sleep, when nothing of the program is in the caches,
// reads one or two pages of its code rather than a page for each function on the way.
#if defined(__GNUC__) || defined(__clang__)
#define AMBREL_TICK_PATH [[gnu::hot]]
#else
#define AMBREL_TICK_PATH
#endif
