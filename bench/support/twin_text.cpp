#include "support/twin_text.h"

#include <array>

namespace dayleaf::bench {

namespace {

class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

  private:
    std::uint64_t state_;
};

constexpr std::array<const char*, 64> kWords = {
    "the",     "and",    "a",       "to",      "of",     "I",      "in",     "was",
    "it",      "with",   "that",    "for",     "on",     "we",     "had",    "at",
    "today",   "day",    "went",    "were",    "this",   "my",     "but",    "very",
    "morning", "walk",   "friends", "dinner",  "coffee", "rain",   "sun",    "long",
    "meeting", "book",   "reading", "garden",  "city",   "train",  "home",   "quiet",
    "tired",   "happy",  "notes",   "project", "week",   "family", "mother", "market",
    "river",   "letter", "music",   "kitchen", "bread",  "doctor", "office", "phone",
    "beach",   "winter", "summer",  "über",    "café",   "Straße", "mañana", "together"};

// The two spellings of one piece of text.
struct Out {
    std::string q;
    std::string m;
    void both(std::string_view s) {
        q += s;
        m += s;
    }
    void each(std::string_view quill, std::string_view mark) {
        q += quill;
        m += mark;
    }
};

std::string word(Random& r) {
    return r.pick(kWords);
}

// `n` words; one bold and one italic among them when asked.
void words(Random& r, Out& o, std::size_t n, bool marks) {
    std::size_t bold = marks ? r.below(n) : n;
    std::size_t italic = marks ? r.below(n) : n;
    if (marks && italic == bold)
        italic = (italic + 1) % n;
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            o.both(" ");
        std::string w = word(r);
        if (i == bold) {
            o.both("**" + w + "**");
        } else if (i == italic) {
            o.each("//" + w + "//", "*" + w + "*");
        } else {
            o.both(w);
        }
    }
}

void title(Random& r, Out& o, int level) {
    std::string t = word(r) + " " + word(r);
    std::string marks(static_cast<std::size_t>(level), '=');
    o.each(marks + " " + t + " " + marks + "\n\n", std::string(level, '#') + " " + t + "\n\n");
}

void diary_day(Random& r, Out& o) {
    title(r, o, 1);
    std::size_t paragraphs = 2 + r.below(3);
    for (std::size_t p = 0; p < paragraphs; ++p) {
        words(r, o, 80, true);
        o.both(".\n\n");
    }
    for (int i = 0; i < 2; ++i) {
        o.both("- ");
        words(r, o, 3, false);
        o.both("\n");
    }
    // Two blank lines end a Quillmark list (one would keep it open, and the
    // next day's title and paragraphs would become text of its last item);
    // Markdown ends it at the next title anyway.
    o.both("\n\n");
}

void structured_day(Random& r, Out& o) {
    title(r, o, 1 + static_cast<int>(r.below(2)));
    // A short paragraph with a named link, an address and an e-mail address.
    std::string w = word(r);
    words(r, o, 12, false);
    o.each(" [" + w + " https://example.org/" + w + "]",
           " [" + w + "](https://example.org/" + w + ")");
    o.each(" see https://example.com/notes/" + w, " see <https://example.com/notes/" + w + ">");
    o.each(" or write to ann@example.org.\n\n", " or write to <ann@example.org>.\n\n");
    // A bullet list with nested items.
    std::size_t items = 3 + r.below(4);
    for (std::size_t i = 0; i < items; ++i) {
        o.both("- ");
        words(r, o, 4, false);
        o.both("\n");
        if (r.chance(40)) {
            o.both("  - ");
            words(r, o, 3, false);
            o.both("\n");
        }
    }
    o.both("\n");
    // A numbered list.
    std::size_t steps = 2 + r.below(3);
    for (std::size_t i = 0; i < steps; ++i) {
        o.each("+ ", std::to_string(i + 1) + ". ");
        words(r, o, 5, false);
        o.both("\n");
    }
    o.both("\n");
    // A table: the same text on both sides (the yardstick has no tables and
    // reads the rows as a paragraph).
    std::size_t rows = 3 + r.below(3);
    for (std::size_t i = 0; i < rows; ++i)
        o.both("| " + word(r) + " | " + word(r) + " | " + std::to_string(r.below(1000)) + " |\n");
    o.both("\n");
    if (r.chance(50)) {
        o.each("\t", "> ");
        words(r, o, 15, true);
        o.both("\n\n");
    }
    if (r.chance(30)) {
        o.both("```\n");
        for (int i = 0; i < 3; ++i) {
            words(r, o, 6, false);
            o.both("\n");
        }
        o.both("```\n\n");
    }
    words(r, o, 40, true);
    o.both(".\n\n");
}

}  // namespace

TwinPair make_twins(TwinKind kind, std::size_t bytes, std::uint64_t seed) {
    Random r(seed);
    Out o;
    o.q.reserve(bytes + 4096);
    o.m.reserve(bytes + 4096);
    while (o.q.size() < bytes) {
        if (kind == TwinKind::diary) {
            diary_day(r, o);
        } else {
            structured_day(r, o);
        }
    }
    return {std::move(o.q), std::move(o.m)};
}

}  // namespace dayleaf::bench
