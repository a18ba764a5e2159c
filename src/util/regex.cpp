#define PCRE2_CODE_UNIT_WIDTH 8
#include "util/regex.h"

#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "util/log.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Carries the few escapes in which Python's dialect differs from PCRE2's.
// Python's \s also matches U+001C..U+001F (str.isspace), PCRE2's does not;
// \s gets them added, and so does \S outside a character class.
std::string translate_pattern(std::string_view p) {
    std::string out;
    out.reserve(p.size() + 8);
    bool in_class = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c != '\\' || i + 1 >= p.size()) {
            if (!in_class && c == '[') {
                // A ']' first in a class (after an optional '^') is literal.
                in_class = true;
                out.push_back(c);
                if (i + 1 < p.size() && p[i + 1] == '^')
                    out.push_back(p[++i]);
                if (i + 1 < p.size() && p[i + 1] == ']')
                    out.push_back(p[++i]);
                continue;
            }
            if (in_class && c == ']')
                in_class = false;
            out.push_back(c);
            continue;
        }
        char n = p[i + 1];
        if (n == 's' || (n == 'S' && !in_class)) {
            if (in_class) {
                out += "\\s\\x{1c}-\\x{1f}";
            } else {
                out += n == 's' ? "[\\s\\x{1c}-\\x{1f}]" : "[^\\s\\x{1c}-\\x{1f}]";
            }
            ++i;
            continue;
        }
        std::size_t digits = n == 'u' ? 4 : n == 'U' ? 8 : 0;
        if (digits && i + 2 + digits <= p.size()) {
            bool ok = true;
            for (std::size_t k = 0; k < digits; ++k)
                ok = ok && is_hex(p[i + 2 + k]);
            if (ok) {
                out += "\\x{";
                out.append(p.substr(i + 2, digits));
                out += "}";
                i += 1 + digits;
                continue;
            }
        }
        if (n == 'Z') {
            out += "\\z";
        } else {
            out.push_back(c);
            out.push_back(n);
        }
        ++i;
    }
    return out;
}

// How often a byte turns up in journal text and in the HTML and LaTeX made
// of it (a rough rank: higher is more common).
int commonness(char c) {
    static constexpr std::string_view kByRank = " <>/\\{}etaoinsrhld\"=cumfpgwyb.,v-k";
    std::size_t at = kByRank.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(kByRank.size() - at);
}

// The literal characters a pattern begins with (escaped punctuation counts
// as literal); a character that a quantifier follows is not part of it.
std::string literal_prefix(std::string_view p) {
    static constexpr std::string_view kMeta = ".^$*+?()[]{}|\\";
    // An alternative anywhere may begin otherwise.
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '\\')
            ++i;
        else if (p[i] == '|')
            return {};
    }
    // "{" begins a repetition only before a digit or ","; elsewhere it is a
    // brace like "}" ("begin{document}"). Read as a repetition when unsure.
    auto repetition = [&](std::size_t at) {
        return at + 1 >= p.size() || (p[at + 1] >= '0' && p[at + 1] <= '9') || p[at + 1] == ',';
    };
    std::string out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        std::size_t len = 1;
        char literal = c;
        if (c == '}' || (c == '{' && !repetition(i))) {
            // a brace
        } else if (c == '\\') {
            if (i + 1 >= p.size())
                break;
            char n = p[i + 1];
            bool punct = (n >= '!' && n <= '/') || (n >= ':' && n <= '@') ||
                         (n >= '[' && n <= '`') || (n >= '{' && n <= '~');
            if (!punct)
                break;
            literal = n;
            len = 2;
        } else if (kMeta.find(c) != std::string_view::npos ||
                   static_cast<unsigned char>(c) >= 0x80) {
            break;
        }
        std::size_t after = i + len;
        if (after < p.size() && (p[after] == '*' || p[after] == '?' || p[after] == '+' ||
                                 (p[after] == '{' && repetition(after))))
            break;
        out.push_back(literal);
        i = after - 1;
    }
    return out;
}

// The longest run of literal characters that every match holds somewhere
// after its beginning ("}{file://" in "link\{(.*)\}\{file://(.*)\}"), read
// outside groups and classes; empty when the pattern has an alternative or
// an option setting, or anything this reading does not know for certain.
std::string inner_literal(std::string_view p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '\\') {
            ++i;
        } else if (p[i] == '|') {
            return {};
        } else if (p[i] == '(' && i + 2 < p.size() && p[i + 1] == '?' &&
                   std::string_view(":P<=!").find(p[i + 2]) == std::string_view::npos) {
            return {};  // (?i) and other option settings
        }
    }
    auto punct = [](char n) {
        return (n >= '!' && n <= '/') || (n >= ':' && n <= '@') || (n >= '[' && n <= '`') ||
               (n >= '{' && n <= '~');
    };
    std::string best;
    std::string run;
    bool first_run = true;  // the run at the beginning is the prefix's
    auto end_run = [&]() {
        if (!first_run && run.size() > best.size())
            best = run;
        run.clear();
        first_run = false;
    };
    std::size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        bool literal = false;
        char value = c;
        std::size_t len = 1;
        if (c == '\\') {
            if (i + 1 >= p.size())
                return {};
            const char n = p[i + 1];
            if (punct(n)) {
                literal = true;
                value = n;
            } else if (std::string_view("dDsSwWbBAZz123456789").find(n) == std::string_view::npos ||
                       (n >= '1' && n <= '9' && i + 2 < p.size() && p[i + 2] >= '0' &&
                        p[i + 2] <= '9')) {
                return {};  // \Q, \x{..}, \p{..}, \0, long back references and the like
            }
            len = 2;
        } else if (c == '[') {
            // A class: to its closing bracket (one right after "[" or "[^"
            // belongs to it).
            std::size_t j = i + 1;
            if (j < p.size() && p[j] == '^')
                ++j;
            if (j < p.size() && p[j] == ']')
                ++j;
            while (j < p.size() && p[j] != ']') {
                if (p[j] == '[')
                    return {};  // [:alpha:] and the like
                j += p[j] == '\\' ? 2 : 1;
            }
            if (j >= p.size())
                return {};
            len = j + 1 - i;
        } else if (c == '(') {
            // A group, with its nested groups and classes.
            int depth = 0;
            std::size_t j = i;
            for (; j < p.size(); ++j) {
                if (p[j] == '\\') {
                    ++j;
                } else if (p[j] == '[') {
                    return {};  // classes inside groups are not read here
                } else if (p[j] == '(') {
                    ++depth;
                } else if (p[j] == ')' && --depth == 0) {
                    break;
                }
            }
            if (j >= p.size())
                return {};
            len = j + 1 - i;
        } else if (c == ')' || c == '*' || c == '+' || c == '?' || c == '{' || c == '}') {
            return {};
        } else if (c == '.' || c == '^' || c == '$' || static_cast<unsigned char>(c) >= 0x80) {
            // Not literal (characters outside ASCII are not read here).
        } else {
            literal = true;
        }
        std::size_t after = i + len;
        if (after < p.size() &&
            (p[after] == '*' || p[after] == '?' || p[after] == '+' || p[after] == '{')) {
            // A repeated item: a literal repeated at least once still counts,
            // the run ends after it.
            if (literal && p[after] == '+')
                run.push_back(value);
            end_run();
            if (p[after] == '{') {
                std::size_t close = p.find('}', after);
                if (close == std::string_view::npos)
                    return {};
                after = close + 1;
            } else {
                ++after;
            }
            if (after < p.size() && (p[after] == '?' || p[after] == '+'))
                ++after;  // lazy or possessive
        } else if (literal) {
            run.push_back(value);
        } else {
            end_run();
        }
        i = after;
    }
    end_run();
    return best.size() >= 2 ? best : std::string();
}

std::string pcre2_message(int code) {
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(code, buf, sizeof buf);
    return reinterpret_cast<const char*>(buf);
}

// Match data of this thread, big enough for most patterns. run() copies the
// positions out before it returns, so nested use (a callback of for_each that
// searches again) is safe. Saves an allocation per call.
constexpr uint32_t kSharedPairs = 64;

pcre2_match_data* shared_match_data() {
    struct Holder {
        pcre2_match_data* md = pcre2_match_data_create(kSharedPairs, nullptr);
        ~Holder() { pcre2_match_data_free(md); }
    };
    thread_local Holder holder;
    return holder.md;
}

struct MatchData {
    MatchData(pcre2_code* code, uint32_t groups) {
        if (groups + 1 <= kSharedPairs) {
            md = shared_match_data();
        } else {
            md = pcre2_match_data_create_from_pattern(code, nullptr);
            owned = true;
        }
    }
    ~MatchData() {
        if (owned)
            pcre2_match_data_free(md);
    }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* md = nullptr;
    bool owned = false;
};

}  // namespace

struct Regex::Impl {
    pcre2_code* code = nullptr;
    // Bytes that every match begins with or holds, where the pattern has
    // them (-1 when not): a subject without them needs no match attempt.
    int first_byte = -1;
    int required_byte = -1;
    // Text that every match begins with, where the pattern starts with
    // literal characters (case matters): looked for with a plain search.
    std::string prefix;
    std::size_t prefix_key = 0;  // the prefix's least common byte, looked for first
    // Literal text that every match holds after its beginning, where the
    // pattern shows one (see inner_literal); case matters.
    std::string inner;
    AsciiSet needed;  // the prefix's characters, the first and required bytes
    uint32_t captures = 0;
    std::atomic<bool> limit_logged{false};
    // The pattern as compiled, for its anchored twin.
    std::string translated;
    uint32_t options = 0;
    // The same pattern anchored when compiled: PCRE2 runs a pattern anchored
    // only at match time without its JIT code, several times slower, and
    // match() is called for most lines. Compiled on first use; null when it
    // has no JIT code.
    pcre2_code* anchored = nullptr;
    std::once_flag anchored_once;
    const pcre2_code* anchored_code() {
        std::call_once(anchored_once, [this] {
            pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
            pcre2_set_newline(cctx, PCRE2_NEWLINE_LF);
            int err = 0;
            PCRE2_SIZE offset = 0;
            pcre2_code* c =
                pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                              options | PCRE2_ANCHORED, &err, &offset, cctx);
            pcre2_compile_context_free(cctx);
            if (c && pcre2_jit_compile(c, PCRE2_JIT_COMPLETE) != 0) {
                pcre2_code_free(c);
                c = nullptr;
            }
            anchored = c;
        });
        return anchored;
    }
    ~Impl() {
        pcre2_code_free(code);
        pcre2_code_free(anchored);
    }
};

Regex::Regex(std::string_view pattern, unsigned flags) : pattern_(pattern), impl_(new Impl) {
    uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (flags & kIgnoreCase)
        options |= PCRE2_CASELESS;
    if (flags & kMultiline)
        options |= PCRE2_MULTILINE;
    if (flags & kDotAll)
        options |= PCRE2_DOTALL;
    if (flags & kVerbose)
        options |= PCRE2_EXTENDED;
    std::string translated = translate_pattern(pattern);
    pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(cctx, PCRE2_NEWLINE_LF);
    int err = 0;
    PCRE2_SIZE offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                options, &err, &offset, cctx);
    pcre2_compile_context_free(cctx);
    if (!impl_->code) {
        throw RegexError("bad pattern '" + pattern_ + "' at " + std::to_string(offset) + ": " +
                         pcre2_message(err));
    }
    pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter
    impl_->translated = std::move(translated);
    impl_->options = options;
    pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &impl_->captures);
    // A caseless letter may also match its other case (and, with Unicode
    // rules, characters outside ASCII), so only other bytes are kept. An
    // option set inside the pattern ("(?i)") may make letters caseless too,
    // and the pattern's information does not say so.
    bool inline_options = false;
    for (std::size_t at = pattern.find("(?"); at != std::string_view::npos && !inline_options;
         at = pattern.find("(?", at + 1)) {
        inline_options = at + 2 >= pattern.size() ||
                         std::string_view(":P=!<#").find(pattern[at + 2]) == std::string_view::npos;
    }
    auto usable = [&](uint32_t unit) {
        bool letter = (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
        return unit < 0x80 && !(((options & PCRE2_CASELESS) || inline_options) && letter);
    };
    uint32_t type = 0;
    uint32_t unit = 0;
    if (pcre2_pattern_info(impl_->code, PCRE2_INFO_FIRSTCODETYPE, &type) == 0 && type == 1 &&
        pcre2_pattern_info(impl_->code, PCRE2_INFO_FIRSTCODEUNIT, &unit) == 0 && usable(unit))
        impl_->first_byte = static_cast<int>(unit);
    if (pcre2_pattern_info(impl_->code, PCRE2_INFO_LASTCODETYPE, &type) == 0 && type == 1 &&
        pcre2_pattern_info(impl_->code, PCRE2_INFO_LASTCODEUNIT, &unit) == 0 && usable(unit))
        impl_->required_byte = static_cast<int>(unit);
    if (!(options & (PCRE2_CASELESS | PCRE2_EXTENDED))) {
        impl_->prefix = literal_prefix(pattern);
        impl_->inner = inner_literal(pattern);
    }
    for (std::size_t i = 1; i < impl_->prefix.size(); ++i) {
        if (commonness(impl_->prefix[i]) < commonness(impl_->prefix[impl_->prefix_key]))
            impl_->prefix_key = i;
    }
    impl_->needed = AsciiSet::of(impl_->prefix + impl_->inner);
    for (int byte : {impl_->first_byte, impl_->required_byte}) {
        if (byte >= 0)
            impl_->needed.add(static_cast<char>(byte));
    }
}

bool Regex::may_match(const AsciiSet& present) const {
    return present.contains_all(impl_->needed);
}

std::string_view Regex::required_prefix() const {
    return impl_->prefix;
}

std::string_view Regex::required_inner() const {
    return impl_->inner;
}

const AsciiSet& Regex::required_bytes() const {
    return impl_->needed;
}

bool Regex::cannot_match(std::string_view subject) const {
    auto absent = [&](int byte) {
        return byte >= 0 && std::memchr(subject.data(), byte, subject.size()) == nullptr;
    };
    if (!impl_->prefix.empty() && !contains_prefix(subject))
        return true;
    if (absent(impl_->first_byte) || absent(impl_->required_byte))
        return true;
    return !impl_->inner.empty() && subject.find(impl_->inner) == std::string_view::npos;
}

bool Regex::contains_prefix(std::string_view subject) const {
    // Looked for by its least common byte: a search by its first byte stops at
    // every "i" of a line for "includegraphics", at every "<" for "<p>".
    const std::string& prefix = impl_->prefix;
    const std::size_t key = impl_->prefix_key;
    if (subject.size() < prefix.size())
        return false;
    const char* const begin = subject.data();
    const char* const last = begin + (subject.size() - prefix.size());  // last possible start
    const char* p = begin + key;
    while (p <= last + key) {
        const void* hit = std::memchr(p, prefix[key], static_cast<std::size_t>(last + key - p) + 1);
        if (!hit)
            return false;
        const char* start = static_cast<const char*>(hit) - key;
        if (std::memcmp(start, prefix.data(), prefix.size()) == 0)
            return true;
        p = static_cast<const char*>(hit) + 1;
    }
    return false;
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::size_t Regex::group_count() const {
    return impl_->captures;
}

std::size_t Regex::group_index(std::string_view name) const {
    std::string n(name);
    int idx =
        pcre2_substring_number_from_name(impl_->code, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
    return idx < 0 ? Match::npos : static_cast<std::size_t>(idx);
}

std::optional<Match> Regex::run(std::string_view subject, std::size_t pos, unsigned options,
                                void* match_data, const void* code, bool* gave_up) const {
    auto* md = static_cast<pcre2_match_data*>(match_data);
    // A budget that grows with the subject, so long texts still match while a
    // pattern that backtracks exponentially on one line gives up quickly.
    // The match context is per thread: the limit is set on every call, and a
    // pattern may be shared by threads.
    struct Context {
        pcre2_match_context* ctx = pcre2_match_context_create(nullptr);
        ~Context() { pcre2_match_context_free(ctx); }
    };
    thread_local Context mctx;
    pcre2_set_match_limit(mctx.ctx, static_cast<uint32_t>(std::min<std::size_t>(
                                        10'000'000 + 100 * subject.size(), 0xFFFFFFF0u)));
    const auto* compiled = code ? static_cast<const pcre2_code*>(code) : impl_->code;
    int rc = pcre2_match(compiled, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                         pos, options, md, mctx.ctx);
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
        rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        if (gave_up) {
            *gave_up = true;
            return std::nullopt;
        }
        if (!impl_->limit_logged.exchange(true)) {
            log::warning("Regular expression gave up on a long input: " + pattern_);
        }
        return std::nullopt;
    }
    if (rc < 0) {
        if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) {
            throw RegexError("subject is not valid UTF-8");
        }
        throw RegexError("match failed: " + pcre2_message(rc));
    }
    uint32_t pairs = pcre2_get_ovector_count(md);
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    std::size_t groups = group_count() + 1;
    Match m(this, subject, groups - 1);
    std::size_t* v = m.positions();
    for (std::size_t i = 0; i < groups && i < pairs; ++i) {
        if (static_cast<int>(i) < rc && ov[2 * i] != PCRE2_UNSET) {
            v[2 * i] = ov[2 * i];
            v[2 * i + 1] = ov[2 * i + 1];
        }
    }
    return m;
}

Match::Match(const Regex* re, std::string_view subject, std::size_t groups)
    : re_(re), subject_(subject), count_(2 * (groups + 1)) {
    if (count_ > kInline)
        heap_.resize(count_);
    std::fill_n(positions(), count_, npos);
}

std::optional<Match> Regex::search(std::string_view subject, std::size_t pos, Utf utf) const {
    MatchData md(impl_->code, impl_->captures);
    return run(subject, pos, utf == Utf::kTrusted ? PCRE2_NO_UTF_CHECK : 0, md.md);
}

std::optional<Match> Regex::match(std::string_view subject, std::size_t pos, Utf utf) const {
    MatchData md(impl_->code, impl_->captures);
    const unsigned check = utf == Utf::kTrusted ? PCRE2_NO_UTF_CHECK : 0;
    if (const pcre2_code* anchored = impl_->anchored_code()) {
        // Both ways find the same match; where the JIT code gives up on its
        // limits, the interpreter decides as it always did.
        bool gave_up = false;
        std::optional<Match> m = run(subject, pos, check, md.md, anchored, &gave_up);
        if (!gave_up)
            return m;
    }
    return run(subject, pos, PCRE2_ANCHORED | check, md.md);
}

std::optional<Match> Regex::fullmatch(std::string_view subject) const {
    MatchData md(impl_->code, impl_->captures);
    return run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, md.md);
}

void Regex::scan(std::string_view subject, const std::function<bool(const Match&)>& fn,
                 Utf utf) const {
    MatchData md(impl_->code, impl_->captures);
    std::size_t pos = 0;
    // The UTF check runs once, on the first call.
    unsigned check = utf == Utf::kTrusted ? PCRE2_NO_UTF_CHECK : 0;
    bool after_empty = false;
    while (pos <= subject.size()) {
        std::optional<Match> m;
        if (after_empty) {
            // An empty match at pos was just found: look for a non-empty one there,
            // else step over one character.
            m = run(subject, pos, check | PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, md.md);
            if (!m) {
                if (pos >= subject.size())
                    break;
                unicode::next(subject, pos);
                after_empty = false;
                continue;
            }
        } else {
            m = run(subject, pos, check, md.md);
            if (!m)
                break;
        }
        check = PCRE2_NO_UTF_CHECK;
        if (!fn(*m))
            break;
        after_empty = m->end() == m->start();
        pos = m->end();
    }
}

void Regex::for_each(std::string_view subject, const std::function<void(const Match&)>& fn) const {
    scan(subject, [&fn](const Match& m) {
        fn(m);
        return true;
    });
}

std::vector<Match> Regex::find_all(std::string_view subject) const {
    std::vector<Match> out;
    for_each(subject, [&](const Match& m) { out.push_back(m); });
    return out;
}

std::pair<std::string, std::size_t> Regex::substitute(
    const std::function<void(std::string&, const Match&)>& emit, std::string_view subject,
    std::size_t count, Utf utf) const {
    std::string out;
    std::size_t last = 0;
    std::size_t n = 0;
    scan(
        subject,
        [&](const Match& m) {
            out.append(subject.substr(last, m.start() - last));
            emit(out, m);
            last = m.end();
            ++n;
            return count == 0 || n < count;
        },
        utf);
    out.append(subject.substr(last));
    return {std::move(out), n};
}

std::string Regex::sub(std::string_view templ, std::string_view subject, std::size_t count) const {
    return subn(templ, subject, count).first;
}

std::pair<std::string, std::size_t> Regex::subn(std::string_view templ, std::string_view subject,
                                                std::size_t count) const {
    // A template without backslashes is literal; skip the expansion work.
    if (templ.find('\\') == std::string_view::npos) {
        return substitute([templ](std::string& out, const Match&) { out.append(templ); }, subject,
                          count);
    }
    return substitute([templ](std::string& out, const Match& m) { out += m.expand(templ); },
                      subject, count);
}

bool Regex::replace_in(std::string& subject, std::string_view templ, Utf utf) const {
    if (cannot_match(subject))
        return false;
    std::string out;
    std::size_t last = 0;
    bool any = false;
    bool literal = templ.find('\\') == std::string_view::npos;
    scan(
        subject,
        [&](const Match& m) {
            any = true;
            out.append(subject, last, m.start() - last);
            if (literal) {
                out.append(templ);
            } else {
                out += m.expand(templ);
            }
            last = m.end();
            return true;
        },
        utf);
    if (!any)
        return false;
    out.append(subject, last, std::string::npos);
    subject = std::move(out);
    return true;
}

std::string Regex::sub(const std::function<std::string(const Match&)>& fn, std::string_view subject,
                       std::size_t count, Utf utf) const {
    return substitute([&fn](std::string& out, const Match& m) { out += fn(m); }, subject, count,
                      utf)
        .first;
}

std::vector<std::string> Regex::split(std::string_view subject) const {
    std::vector<std::string> out;
    std::size_t last = 0;
    for_each(subject, [&](const Match& m) {
        out.emplace_back(subject.substr(last, m.start() - last));
        for (std::size_t g = 1; g <= m.group_count(); ++g)
            out.push_back(m.str(g));
        last = m.end();
    });
    out.emplace_back(subject.substr(last));
    return out;
}

std::string Regex::escape(std::string_view text) {
    // Python 3.7+: only characters special in patterns are escaped.
    static constexpr std::string_view special = "()[]{}?*+-|^$\\.&~# \t\n\r\v\f";
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (special.find(c) != std::string_view::npos)
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string_view Match::group(std::size_t i) const {
    if (i > group_count())
        throw RegexError("no such group: " + std::to_string(i));
    const std::size_t* v = positions();
    std::size_t s = v[2 * i];
    if (s == npos)
        return {};
    return subject_.substr(s, v[2 * i + 1] - s);
}

std::string_view Match::group(std::string_view name) const {
    std::size_t i = re_->group_index(name);
    if (i == npos)
        throw RegexError("no such group: " + std::string(name));
    return group(i);
}

bool Match::matched(std::string_view name) const {
    std::size_t i = re_->group_index(name);
    return i != npos && matched(i);
}

std::size_t Match::start(std::size_t i) const {
    if (i > group_count())
        throw RegexError("no such group: " + std::to_string(i));
    return positions()[2 * i];
}

std::size_t Match::end(std::size_t i) const {
    if (i > group_count())
        throw RegexError("no such group: " + std::to_string(i));
    return positions()[2 * i + 1];
}

std::string Match::expand(std::string_view templ) const {
    return expand_template(templ, *this);
}

std::string expand_template(std::string_view t, const Match& m) {
    std::string out;
    out.reserve(t.size() + 16);
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c != '\\' || i + 1 >= t.size()) {
            out.push_back(c);
            continue;
        }
        char n = t[++i];
        if (n == 'g') {
            if (i + 1 >= t.size() || t[i + 1] != '<')
                throw RegexError("missing < in \\g");
            std::size_t close = t.find('>', i + 2);
            if (close == std::string_view::npos)
                throw RegexError("missing > in \\g<");
            std::string_view ref = t.substr(i + 2, close - i - 2);
            bool numeric = !ref.empty();
            for (char d : ref)
                numeric = numeric && d >= '0' && d <= '9';
            if (numeric) {
                out.append(m.group(static_cast<std::size_t>(std::stoul(std::string(ref)))));
            } else {
                out.append(m.group(ref));
            }
            i = close;
        } else if (n == '0') {
            out.push_back('\0');  // an octal escape, as in Python
        } else if (n >= '1' && n <= '9') {
            // \1 .. \99: a second digit belongs to the reference when present.
            std::size_t g = static_cast<std::size_t>(n - '0');
            if (i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '9') {
                g = g * 10 + static_cast<std::size_t>(t[i + 1] - '0');
                ++i;
            }
            out.append(m.group(g));
        } else {
            switch (n) {
                case 'n':
                    out.push_back('\n');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'v':
                    out.push_back('\v');
                    break;
                case 'a':
                    out.push_back('\a');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                default:
                    if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) {
                        throw RegexError(std::string("bad escape \\") + n + " in template");
                    }
                    out.push_back('\\');
                    out.push_back(n);
            }
        }
    }
    return out;
}

}  // namespace dayleaf
