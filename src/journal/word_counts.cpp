/*
 * Counts words and tags day by day and sums the stored results into journal totals. Each text
 * becomes a small number through an interner, so a day's counts are number pairs and the sums are
 * plain array additions. An update first refreshes the stored days, then drops those not in the
 * list it was given, and rebuilds the totals when something changed. Numbers are never reused or
 * withdrawn, which keeps stored days and the count arrays in step.
 */
#include "journal/word_counts.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <unordered_map>

#include "journal/day.h"
#include "journal/hashtag.h"
#include "journal/text_case.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// Gives every distinct text a small number. A journal holds millions of
// words and a hundred thousand different ones; an open-addressing table of
// (hash, number) pairs keeps each lookup to about one cache miss.
class Interner {
  public:
    std::uint32_t id(std::string_view text) {
        // Growing before the lookup keeps the table at most half full, so the probe below always
        // meets an empty slot and ends. With 1024 slots, 511 stored texts still pass (512 * 2 =
        // 1024), while 512 trigger the move to 2048.
        if ((texts_.size() + 1) * 2 > slots_.size())
            grow();
        std::uint64_t hash = std::hash<std::string_view>()(text);
        // The mask replaces a modulo only because the slot count is a power of two: 1024, then
        // doubled.
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.id == kEmpty) {
                slot = {hash, static_cast<std::uint32_t>(texts_.size())};
                texts_.emplace_back(text);
                return slot.id;
            }
            // Comparing the hashes first avoids reading the stored text for nearly every slot that
            // holds another word.
            if (slot.hash == hash && texts_[slot.id] == text)
                return slot.id;
        }
    }
    const std::string& text(std::uint32_t id) const { return texts_[id]; }
    std::size_t size() const { return texts_.size(); }

  private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t id = kEmpty;
    };

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(1024, old.size() * 2), Slot{});
        std::size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.id == kEmpty)
                continue;
            // The stored hash places an entry without reading its text, and no equality test is
            // needed because the entries are already distinct.
            std::size_t i = s.hash & mask;
            while (slots_[i].id != kEmpty)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    // A deque never moves its elements, so views of the texts stay valid.
    std::deque<std::string> texts_;
};

// What one day contributes.
struct DayCounts {
    std::uint64_t revision = 0;
    std::uint64_t seen = 0;
    // (word, occurrences) in order of first appearance in the day.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> words;
    // Tags in order of first appearance, each once.
    std::vector<std::uint32_t> tags;
    // Includes pieces that are nothing but punctuation, so it can exceed the sum of the
    // occurrences in words.
    long number_of_words = 0;
    long letters = 0;
};

}  // namespace

struct JournalCounts::Impl {
    Interner words;
    Interner tags;
    std::unordered_map<const Day*, DayCounts> days;
    std::uint64_t generation = 0;
    std::vector<long> word_counts;
    std::vector<long> tag_counts;
    // Scratch: a word's place in the day being counted, plus one; 0 for none.
    std::vector<std::uint32_t> place;
    std::string lowered;

    void count(const Day& day, DayCounts& out) {
        out.revision = day.revision();
        out.words.clear();
        out.tags.clear();
        out.number_of_words = 0;
        out.letters = static_cast<long>(unicode::length(day.text()));
        // One walk for both counts: the statistics count every piece, the
        // word counts the pieces that keep a character once the punctuation
        // around them is gone.
        day.for_each_word(true, [&](std::string_view piece) {
            ++out.number_of_words;
            std::string_view word = strip_special_chars(piece);
            if (word.empty())
                return;
            lower_into(lowered, word);
            std::uint32_t id = words.id(lowered);
            // An id is always below words.size(), so this size is enough; doubling keeps resizes
            // rare as new words arrive.
            if (id >= place.size())
                place.resize(std::max<std::size_t>(words.size(), place.size() * 2), 0);
            if (place[id] == 0) {
                out.words.emplace_back(id, 0);
                place[id] = static_cast<std::uint32_t>(out.words.size());
            }
            // For "b a b", b takes place 1 and a place 2; the second b finds place 1 and raises
            // words[0] to 2.
            ++out.words[place[id] - 1].second;
        });
        // Clears just the entries this day set, not the whole array, so the next day starts from
        // zeros at a cost bound to this day's distinct words.
        for (const auto& [id, n] : out.words)
            place[id] = 0;
        for (const std::string& name : day.categories()) {
            std::uint32_t id = tags.id("#" + escape_tag(name));
            // Compares ids rather than names, so two names with the same escaped form count once.
            if (std::find(out.tags.begin(), out.tags.end(), id) == out.tags.end())
                out.tags.push_back(id);
        }
    }
};

JournalCounts::JournalCounts() : impl_(std::make_unique<Impl>()) {}

JournalCounts::~JournalCounts() = default;

void JournalCounts::update(const std::vector<Day*>& days) {
    Impl& m = *impl_;
    ++m.generation;
    recounted_ = 0;
    bool changed = false;
    std::vector<const DayCounts*> in_order;
    in_order.reserve(days.size());
    for (const Day* day : days) {
        auto [it, added] = m.days.try_emplace(day);
        DayCounts& counts = it->second;
        // A new entry has revision 0, which a day might also report, so being new forces a count
        // by itself.
        if (added || counts.revision != day->revision()) {
            m.count(*day, counts);
            ++recounted_;
            changed = true;
        }
        counts.seen = m.generation;
        // The pointer survives later insertions and the erasing below, since unordered_map never
        // moves its elements.
        in_order.push_back(&counts);
    }
    if (m.days.size() != days.size()) {
        // Entries of listed days carry the current generation, so none that in_order points to is
        // erased.
        std::erase_if(m.days, [&](const auto& entry) { return entry.second.seen != m.generation; });
        changed = true;
    }
    if (!changed && m.word_counts.size() == m.words.size())
        return;

    // Words from dropped days keep their ids; their count stays 0 and they never enter
    // word_order_.
    m.word_counts.assign(m.words.size(), 0);
    m.tag_counts.assign(m.tags.size(), 0);
    word_order_.clear();
    tag_order_.clear();
    total_words_ = 0;
    total_letters_ = 0;
    for (const DayCounts* counts : in_order) {
        for (const auto& [id, n] : counts->words) {
            // Stored occurrences are at least 1, so a zero here means the word has not appeared in
            // an earlier day.
            if (m.word_counts[id] == 0)
                word_order_.push_back(id);
            m.word_counts[id] += n;
        }
        for (std::uint32_t id : counts->tags) {
            if (m.tag_counts[id] == 0)
                tag_order_.push_back(id);
            ++m.tag_counts[id];
        }
        total_words_ += counts->number_of_words;
        total_letters_ += counts->letters;
    }
}

std::vector<Counted> JournalCounts::words() const {
    std::vector<Counted> out;
    out.reserve(word_order_.size());
    for (std::uint32_t id : word_order_)
        out.push_back({impl_->words.text(id), impl_->word_counts[id]});
    return out;
}

std::vector<Counted> JournalCounts::tags() const {
    std::vector<Counted> out;
    out.reserve(tag_order_.size());
    for (std::uint32_t id : tag_order_)
        out.push_back({impl_->tags.text(id), impl_->tag_counts[id]});
    return out;
}

std::vector<std::pair<std::string, long>> JournalCounts::word_count_dict() const {
    std::vector<std::pair<std::string, long>> out;
    out.reserve(word_order_.size());
    for (std::uint32_t id : word_order_)
        out.emplace_back(impl_->words.text(id), impl_->word_counts[id]);
    return out;
}

}  // namespace dayleaf
