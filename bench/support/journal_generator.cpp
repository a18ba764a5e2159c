/*
 * Makes up a journal from a seed and can measure it or write it to disk. One random generator is
 * handed by reference from the journal down through days, paragraphs and sentences to single
 * words, and each level appends what it draws to the day's text. The order of the draws is
 * therefore part of the result: a draw added, removed or moved changes what is generated after it.
 */
#include "support/journal_generator.h"

#include <array>
#include <filesystem>
#include <vector>

#include "journal/month_files.h"
#include "util/date.h"
#include "util/log.h"

namespace dayleaf::bench {

namespace {

// splitmix64: small, fast and the same everywhere (the standard library's
// distributions are not).
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The state moves on by a fixed odd step and wraps at 64 bits, so it passes through every
        // value before it repeats. The lines below mix only the copy.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= n < bound
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    // below(100) gives 0 to 99, so chance(30) holds for 0 to 29; 0 never holds and 100 always
    // does.
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    // Entries are equally likely, so one listed twice comes up twice as often. N must not be 0,
    // since below() divides by it.
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

  private:
    std::uint64_t state_;
};

// The stated size must match the list: missing entries would be null pointers, from which no
// std::string can be built.
constexpr std::array<const char*, 96> kCommon = {
    "the",     "and",     "a",       "to",      "of",       "I",         "in",       "was",
    "it",      "with",    "that",    "for",     "on",       "we",        "had",      "at",
    "today",   "day",     "went",    "were",    "this",     "my",        "but",      "very",
    "some",    "after",   "time",    "again",   "morning",  "evening",   "walk",     "work",
    "friends", "dinner",  "coffee",  "rain",    "sun",      "long",      "meeting",  "call",
    "book",    "reading", "garden",  "city",    "train",    "home",      "quiet",    "tired",
    "happy",   "notes",   "project", "plan",    "week",     "weekend",   "family",   "mother",
    "father",  "kids",    "school",  "lunch",   "market",   "river",     "forest",   "letter",
    "music",   "concert", "movie",   "kitchen", "bread",    "garden",    "doctor",   "bike",
    "office",  "email",   "phone",   "trip",    "hotel",    "beach",     "snow",     "winter",
    "summer",  "spring",  "autumn",  "idea",    "question", "answer",    "problem",  "solution",
    "slowly",  "quickly", "finally", "almost",  "together", "yesterday", "tomorrow", "later"};

// Words in other scripts and with diacritics, so that case mapping, code
// point counting and collation meet real text.
constexpr std::array<const char*, 40> kForeign = {
    "Grüße",   "über",  "Straße",      "Mädchen", "schön",  "Frühstück",  "Äpfel",    "Öl",
    "café",    "naïve", "déjà",        "façade",  "élève",  "señor",      "año",      "mañana",
    "niño",    "São",   "Kraków",      "Łódź",    "Dvořák", "Ελλάδα",     "καλημέρα", "Москва",
    "спасибо", "東京",  "日本語",      "北京",    "서울",   "ありがとう", "İstanbul", "ﬁnal",
    "Zürich",  "ÆØÅ",   "smörgåsbord", "crème",   "brûlée", "😀",          "☕",        "🌧"};

// The tags carry their own #, so sentence() puts them in as they stand.
constexpr std::array<const char*, 24> kTags = {
    "#work",   "#family",  "#travel", "#reading", "#sport", "#health", "#ideas",   "#garden",
    "#music",  "#cooking", "#kids",   "#friends", "#reise", "#über",   "#Projekt", "#todo",
    "#movies", "#weekend", "#study",  "#money",   "#house", "#dream",  "#nature",  "#photo"};

constexpr std::array<const char*, 12> kCategories = {"Work",     "Family", "Health", "Books",
                                                     "Travel",   "Sport",  "Ideas",  "Food",
                                                     "Projects", "People", "Places", "Todo"};

constexpr std::array<const char*, 16> kEntries = {"Meeting at noon",
                                                  "Call with the bank",
                                                  "Dentist",
                                                  "Chapter 3",
                                                  "Running 5 km",
                                                  "Visit to Grandma",
                                                  "New recipe",
                                                  "Release 2.0",
                                                  "Budget review",
                                                  "Paris",
                                                  "Lake Constance",
                                                  "Birthday party",
                                                  "Doctor's appointment",
                                                  "Garden work",
                                                  "Überstunden",
                                                  "Weekly review"};

// Made-up words in a long tail, so that the vocabulary has the shape of a
// real one: a few words very often, many rarely.
std::string tail_word(Random& r) {
    static constexpr std::array<const char*, 24> kSyllables = {
        "ka", "lo",  "mi",  "ren", "sto", "va",  "der", "un", "ti", "bel", "gra", "fo",
        "pe", "sin", "har", "mo",  "lu",  "zen", "dri", "ak", "ve", "nor", "qui", "sa"};
    std::string w;
    // Two to four syllables out of 24 give up to 576 + 13,824 + 331,776 = 346,176 different words.
    std::size_t n = 2 + r.below(3);
    for (std::size_t i = 0; i < n; ++i)
        w += r.pick(kSyllables);
    return w;
}

std::string word(Random& r) {
    // One roll is split by rising bounds: 0 to 69 is a common word, 70 to 77 a foreign one and the
    // remaining 22 percent are made up. The tests must stay in this order.
    std::size_t roll = r.below(100);
    if (roll < 70)
        return r.pick(kCommon);
    if (roll < 78)
        return r.pick(kForeign);
    return tail_word(r);
}

void sentence(Random& r, std::string& out) {
    std::size_t n = 5 + r.below(12);
    for (std::size_t i = 0; i < n; ++i) {
        std::string w = word(r);
        // Only an ASCII letter is raised ("walk" becomes "Walk"); the first byte of a multi-byte
        // UTF-8 character lies outside a to z and stays whole. This comes before the marks are
        // added, while the letter is still in front.
        if (i == 0 && !w.empty() && w[0] >= 'a' && w[0] <= 'z')
            w[0] = static_cast<char>(w[0] - 32);
        // Out of 1000 words about 12 become bold, 8 italic, 4 a named link and 16 a tag. A tag
        // replaces the word, capital included, though the word's draws are already spent.
        std::size_t roll = r.below(1000);
        if (roll < 12) {
            w = "**" + w + "**";
        } else if (roll < 20) {
            w = "//" + w + "//";
        } else if (roll < 24) {
            w = "[" + w + " https://example.org/" + w + "]";
        } else if (roll < 40) {
            w = r.pick(kTags);
        }
        out += w;
        // The last word gets no blank after it; paragraph() puts one between sentences.
        out += i + 1 == n ? (r.chance(10) ? "!" : ".") : (r.chance(8) ? ", " : " ");
    }
}

void paragraph(Random& r, std::string& out) {
    std::size_t n = 2 + r.below(5);
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            out += ' ';
        sentence(r, out);
    }
    // This only ends the line; the empty line between paragraphs comes from day_text().
    out += '\n';
}

std::string day_text(Random& r) {
    std::string out;
    if (r.chance(30)) {
        // One to three signs, the same number on both sides, as in "== Walk rain ==".
        std::string level(1 + r.below(3), '=');
        out += level + " " + word(r) + " " + word(r) + " " + level + "\n\n";
    }
    // Mostly medium days, some one-liners and some long ones.
    std::size_t paragraphs = r.chance(15) ? 1 : r.chance(10) ? 8 + r.below(8) : 3 + r.below(5);
    // 15 percent of days have one paragraph, 8.5 percent (a tenth of the other 85) have 8 to 15,
    // and the rest 3 to 7.
    for (std::size_t p = 0; p < paragraphs; ++p) {
        paragraph(r, out);
        if (r.chance(12)) {
            out += '\n';
            std::size_t items = 2 + r.below(4);
            // Drawn once per list, so that its items share one mark.
            char mark = r.chance(70) ? '-' : '+';
            for (std::size_t i = 0; i < items; ++i) {
                out += std::string(1, mark) + " " + word(r) + " " + word(r) + " " + word(r) + "\n";
            }
        }
        if (r.chance(5)) {
            // The header row opens with two bars, the rows below with one; all have three columns.
            out += "\n|| " + std::string(r.pick(kCommon)) + " | " + r.pick(kCommon) + " | " +
                   r.pick(kForeign) + " |\n";
            std::size_t rows = 2 + r.below(4);
            for (std::size_t i = 0; i < rows; ++i) {
                out += "| " + word(r) + " | " + std::to_string(r.below(1000)) + " | " + word(r) +
                       " |\n";
            }
        }
        if (r.chance(4))
            out += "#" + std::string(r.pick(kCommon)) + ": " + word(r) + " " + word(r) + "\n";
        out += '\n';
    }
    // Such a text ends in blanks without a newline.
    if (r.chance(10))
        out += "  trailing blanks   ";
    return out;
}

DayContent day_content(Random& r) {
    DayContent c;
    c.text = day_text(r);
    if (r.chance(40)) {
        std::size_t n = 1 + r.below(3);
        // The same category may be drawn more than once for a day, with or without entries.
        for (std::size_t i = 0; i < n; ++i) {
            std::string category = r.pick(kCategories);
            if (r.chance(35)) {
                c.set(category, std::nullopt);
            } else {
                std::size_t entries = 1 + r.below(3);
                for (std::size_t e = 0; e < entries; ++e)
                    c.add_entry(category, r.pick(kEntries));
            }
        }
    }
    return c;
}

}  // namespace

MonthMap generate_journal(const GeneratorOptions& options) {
    Random r(options.seed);
    MonthMap months;
    for (int year = options.first_year; year < options.first_year + options.years; ++year) {
        for (int month = 1; month <= 12; ++month) {
            MonthContent content;
            // The first invalid day number ends the month, which takes care of month lengths and
            // leap years.
            for (int day = 1; Date::is_valid(year, month, day); ++day) {
                // A few days are left out, as in any real journal.
                if (r.chance(2))
                    continue;
                content[day] = day_content(r);
            }
            auto m = std::make_unique<Month>(year, month, std::move(content));
            // std::move is only a cast, so `m` still holds the month when its key is read.
            months[m->key()] = std::move(m);
        }
    }
    return months;
}

// Months count even when all their days are empty; empty days do not count.
JournalSize measure(const MonthMap& months) {
    JournalSize size;
    for (const auto& [key, month] : months) {
        ++size.months;
        for (const auto& [number, day] : month->days()) {
            if (day->empty())
                continue;
            ++size.days;
            size.text_bytes += day->text().size();
        }
    }
    return size;
}

std::size_t write_journal(MonthMap& months, const std::string& directory) {
    std::filesystem::create_directories(directory);
    int level = log::level();
    // Messages below a warning are held back during the save, then the caller's level is put back.
    log::set_level(log::kWarning);
    save_months_to_disk(months, directory, true);
    log::set_level(level);
    std::size_t bytes = 0;
    // Files already in the directory count too, so the sum is the journal's size only in a
    // directory of its own.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        bytes += static_cast<std::size_t>(entry.file_size());
    }
    return bytes;
}

}  // namespace dayleaf::bench
