// SPDX-License-Identifier: MIT

// Sorting 100,000 names for the file list, as a listing's files are matched and put in the
// lists' order: names with letters beyond ASCII against the same names in plain ASCII, in
// the same shuffled order.
#include "benchutil.h"
#include "core/browse/folderlisting.h"

#include <random>

namespace {

// The same name in two spellings: "Größe Überraschung, Café 17.wav" and its ASCII twin, so
// that both sets have the same shape (letters, spaces, digit runs, an extension).
ambrel::Listing names(int count, bool ascii)
{
    const char* words[][2] = {
        { "Gr\xc3\xb6\xc3\x9f"
          "e",
          "Grosse" },
        { "\xc3\x9c"
          "berraschung",
          "Uberraschung" },
        { "Caf\xc3\xa9", "Cafe" },
        { "\xce\x9c\xce\xbf\xcf\x85\xcf\x83\xce\xb9\xce\xba\xce\xae", "Mousiki" },
        { "\xd0\x97\xd0\xb2\xd1\x83\xd0\xba", "Zvuk" },
        { "Se\xc3\xb1or", "Senor" },
        { "\xc3\x85ngstr\xc3\xb6m", "Angstrom" },
        { "na\xc3\xafve", "naive" },
    };
    std::mt19937 random(7);
    std::vector<QByteArray> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QByteArray n;
        for (int w = 0; w < 3; ++w) {
            n += words[random() % std::size(words)][ascii ? 1 : 0];
            n += ' ';
        }
        n += QByteArray::number(i % 997) + "_" + QByteArray::number(i) + ".wav";
        out.push_back(std::move(n));
    }
    std::shuffle(out.begin(), out.end(), std::mt19937(11));
    ambrel::Listing listing;
    listing.ok = true;
    for (const QByteArray& name : out)
        listing.entries.add(name, false);
    return listing;
}

} // namespace

int main()
{
    constexpr int kNames = 100'000;
    constexpr int kRuns = 31;
    const ambrel::Listing ascii = names(kNames, true);
    const ambrel::Listing other = names(kNames, false);
    std::vector<double> asciiMs, otherMs, ratios;
    size_t check = 0;
    const auto sorted = [&check](const ambrel::Listing& listing) {
        ambrel::EntryRows rows;
        const double ms = bench::millis([&] { rows = ambrel::matchingFileTable(listing, u"*.*"); });
        check += size_t(rows.name(0).size());
        return ms;
    };
    // Each run sorts both sets back to back, the one first in one run second in the next, and
    // gives its own ratio: the load of the machine changes less within a run than across runs.
    for (int run = 0; run < kRuns; ++run) {
        const bool asciiFirst = run % 2 == 0;
        const double first = sorted(asciiFirst ? ascii : other);
        const double second = sorted(asciiFirst ? other : ascii);
        asciiMs.push_back(asciiFirst ? first : second);
        otherMs.push_back(asciiFirst ? second : first);
        ratios.push_back(otherMs.back() / asciiMs.back());
    }
    std::printf("sorting %d names for display (medians of %d runs, both sets in each)\n", kNames, kRuns);
    bench::row("floor: ASCII names", bench::median(asciiMs), "ms");
    bench::row("names beyond ASCII (UTF-8, same words)", bench::median(otherMs), "ms");
    bench::row("ratio of the medians", bench::median(otherMs) / bench::median(asciiMs), "");
    std::sort(ratios.begin(), ratios.end());
    bench::row("runs' ratios, lower quartile", ratios[ratios.size() / 4], "");
    bench::row("runs' ratios, upper quartile", ratios[ratios.size() * 3 / 4], "");
    bench::row("ratio beyond ASCII / ASCII (median of the runs' ratios)", bench::median(ratios), "");
    return check > 0 ? 0 : 1;
}
