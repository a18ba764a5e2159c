// A thin wrapper over PCRE2 with the semantics of Python's re module, which the
// converter's patterns and the hashtag grammar are written for:
//  - UTF and UCP: \w, \d, \s and \b are Unicode-aware;
//  - \uXXXX and \UXXXXXXXX in patterns denote code points; \Z is the very end;
//  - substitution templates use \1 .. \99, \g<n> and \g<name>; a group that did
//    not take part is replaced by the empty text;
//  - empty matches are found as Python 3.7+ does (an empty match directly after a
//    non-empty one is allowed, and the scan always moves on).
// Patterns are compiled once, JIT-compiled where available, and guarded with a
// match limit: a pathological input ends the match attempt (counted as "no
// match" and logged once per pattern) instead of running for minutes.
//
// Positions in Match are byte offsets into the subject. A Match refers to the
// subject it was found in, which must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dayleaf {

class RegexError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Regex;

class Match {
  public:
    // Group 0 is the whole match. A group that did not participate has no
    // position (start() == npos) and an empty text.
    std::string_view group(std::size_t i = 0) const;
    std::string_view group(std::string_view name) const;
    std::string str(std::size_t i = 0) const { return std::string(group(i)); }
    std::string str(std::string_view name) const { return std::string(group(name)); }
    bool matched(std::size_t i) const { return start(i) != npos; }
    bool matched(std::string_view name) const;
    std::size_t start(std::size_t i = 0) const;
    std::size_t end(std::size_t i = 0) const;
    std::size_t group_count() const { return count_ / 2 - 1; }
    // Expands a substitution template (\1, \g<name>, \n, ...) for this match.
    std::string expand(std::string_view templ) const;

    static constexpr std::size_t npos = std::string_view::npos;

  private:
    friend class Regex;
    // Room for `groups` + 1 position pairs, all unset.
    Match(const Regex* re, std::string_view subject, std::size_t groups);
    std::size_t* positions() { return count_ <= kInline ? inline_ : heap_.data(); }
    const std::size_t* positions() const { return count_ <= kInline ? inline_ : heap_.data(); }

    const Regex* re_;
    std::string_view subject_;
    // Start and end of each group; most patterns have few groups, and their
    // positions are kept without a heap allocation.
    static constexpr std::size_t kInline = 16;
    std::size_t count_ = 0;
    std::size_t inline_[kInline]{};
    std::vector<std::size_t> heap_;
};

// The ASCII characters that occur in a text, found in one pass: a text that
// lacks a character every match needs is passed over by many patterns at the
// cost of one scan (see Regex::may_match).
struct AsciiSet {
    std::uint64_t bits[2] = {0, 0};
    static AsciiSet of(std::string_view text) {
        AsciiSet set;
        for (char c : text)
            set.add(c);
        return set;
    }
    // Every character, as if present.
    static AsciiSet all() {
        AsciiSet set;
        set.bits[0] = set.bits[1] = ~std::uint64_t{0};
        return set;
    }
    // The set of a short text; a long one is searched by each pattern's own
    // vectorised tests instead, which then cost less than a scan of it here.
    static AsciiSet of_short(std::string_view text) { return text.size() <= 64 ? of(text) : all(); }
    void add(char c) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 128)
            bits[u >> 6] |= std::uint64_t{1} << (u & 63);
    }
    bool contains_all(const AsciiSet& other) const {
        return (bits[0] & other.bits[0]) == other.bits[0] &&
               (bits[1] & other.bits[1]) == other.bits[1];
    }
};

enum RegexFlag : unsigned {
    kNoFlags = 0,
    kIgnoreCase = 1u << 0,
    kMultiline = 1u << 1,
    kDotAll = 1u << 2,
    kVerbose = 1u << 3,
};

// Whether a call checks the subject for valid UTF-8 (the whole subject, on
// every call). A caller that searches one subject many times and knows it is
// valid UTF-8 (unicode::is_valid) may pass kTrusted; invalid input then is
// undefined behaviour.
enum class Utf { kCheck, kTrusted };

class Regex {
  public:
    // Throws RegexError when the pattern does not compile.
    explicit Regex(std::string_view pattern, unsigned flags = kNoFlags);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // First match at or after byte offset `pos`.
    std::optional<Match> search(std::string_view subject, std::size_t pos = 0,
                                Utf utf = Utf::kCheck) const;
    // A match that starts exactly at `pos`.
    std::optional<Match> match(std::string_view subject, std::size_t pos = 0,
                               Utf utf = Utf::kCheck) const;
    // A match that covers the whole subject.
    std::optional<Match> fullmatch(std::string_view subject) const;
    bool contains(std::string_view subject, Utf utf = Utf::kCheck) const {
        return search(subject, 0, utf).has_value();
    }

    // Every non-overlapping match, left to right.
    std::vector<Match> find_all(std::string_view subject) const;
    // Calls `fn` for every non-overlapping match, left to right.
    void for_each(std::string_view subject, const std::function<void(const Match&)>& fn) const;

    // Replaces matches (all when count is 0) by the expanded template.
    std::string sub(std::string_view templ, std::string_view subject, std::size_t count = 0) const;
    std::string sub(const std::function<std::string(const Match&)>& fn, std::string_view subject,
                    std::size_t count = 0, Utf utf = Utf::kCheck) const;
    // Replaces every match in `subject`, in place, by the expanded template;
    // returns whether there was one. A subject without the pattern's fixed
    // first or required byte is passed over without a match attempt, so this
    // is the cheap way to run many patterns over many short texts.
    bool replace_in(std::string& subject, std::string_view templ, Utf utf = Utf::kCheck) const;
    // False when a text with the characters `present` cannot hold a match:
    // it lacks a character of the pattern's literal beginning or a byte
    // every match holds. A cheap test before replace_in for many patterns
    // over one text.
    bool may_match(const AsciiSet& present) const;
    // True when the subject lacks what every match holds (the literal
    // beginning, a fixed first or required byte, the inner literal): a
    // search of it would find nothing. False does not mean it matches.
    bool cannot_match(std::string_view subject) const;
    // What every match holds, for prefilters that look for many patterns in
    // one pass: the literal text it begins with, the longest literal run
    // after that (either may be empty), and its ASCII bytes known for certain.
    std::string_view required_prefix() const;
    std::string_view required_inner() const;
    const AsciiSet& required_bytes() const;
    // As sub, also returning the number of replacements.
    std::pair<std::string, std::size_t> subn(std::string_view templ, std::string_view subject,
                                             std::size_t count = 0) const;
    // Python's re.split without groups in the result when the pattern has none;
    // with groups, their texts are included between the pieces.
    std::vector<std::string> split(std::string_view subject) const;

    std::size_t group_count() const;
    // Index of a named group, or npos.
    std::size_t group_index(std::string_view name) const;
    const std::string& pattern() const { return pattern_; }

    // Escapes every character that has a meaning in a pattern (Python's re.escape).
    static std::string escape(std::string_view text);

  private:
    struct Impl;
    // With `code`, that compiled pattern runs instead of this one's; with
    // `gave_up`, a match that hits a limit sets it instead of being logged.
    std::optional<Match> run(std::string_view subject, std::size_t pos, unsigned options,
                             void* match_data, const void* code = nullptr,
                             bool* gave_up = nullptr) const;
    // Calls `fn` for every non-overlapping match, left to right, until it
    // answers false.
    void scan(std::string_view subject, const std::function<bool(const Match&)>& fn,
              Utf utf = Utf::kCheck) const;
    // Whether the subject holds the literal text every match begins with.
    bool contains_prefix(std::string_view subject) const;
    std::pair<std::string, std::size_t> substitute(
        const std::function<void(std::string&, const Match&)>& emit, std::string_view subject,
        std::size_t count, Utf utf = Utf::kCheck) const;
    std::string pattern_;
    std::unique_ptr<Impl> impl_;
};

// A template compiled for repeated expansion; throws RegexError on a bad escape.
std::string expand_template(std::string_view templ, const Match& m);

}  // namespace dayleaf
