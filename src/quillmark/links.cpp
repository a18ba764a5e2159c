#include "quillmark/links.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "util/regex.h"

namespace dayleaf::quillmark {

namespace {

// The character classes of the address patterns (chars, login, form, anchor,
// the labels of a mail domain and its letters), and word characters.
enum : std::uint8_t {
    kChars = 1,
    kLogin = 2,
    kForm = 4,
    kAnchor = 8,
    kDomain = 16,
    kAlpha = 32,
    kWord = 64,
};

// Indexed by any byte: those of 0x80 and above belong to no class (the two
// letters outside ASCII are handled by member()), so a run needs one look-up
// per byte.
constexpr std::array<std::uint8_t, 256> make_classes() {
    std::array<std::uint8_t, 256> t{};
    auto add = [&t](std::string_view set, std::uint8_t cls) {
        for (char c : set)
            t[static_cast<unsigned char>(c)] |= cls;
    };
    constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr std::string_view digits = "0123456789";
    for (std::uint8_t cls : {kChars, kLogin, kForm, kAnchor, kDomain, kAlpha, kWord})
        add(letters, cls);
    for (std::uint8_t cls : {kChars, kLogin, kForm, kAnchor, kDomain, kWord})
        add(digits, cls);
    add("%._/~:,=$@&+-", kChars);
    add("_.-", kLogin);
    add("/%&=+:;.,$@*_-", kForm);
    add("%._-", kAnchor);
    add("_-", kDomain);
    add("_", kWord);
    return t;
}

constexpr std::array<std::uint8_t, 256> kClass = make_classes();

// The patterns are case-insensitive, and caseless matching lets two letters
// outside ASCII stand for ASCII ones: KELVIN SIGN for k and LATIN SMALL
// LETTER LONG S for s. Every class here holds all letters, so both belong to
// every class; as words they are letters.
constexpr std::string_view kKelvin = "\xE2\x84\xAA";
constexpr std::string_view kLongS = "\xC5\xBF";

// The byte length of the character at `p` when it belongs to `cls`, else 0.
inline std::size_t member(std::string_view s, std::size_t p, std::uint8_t cls) {
    if (p >= s.size())
        return 0;
    auto c = static_cast<unsigned char>(s[p]);
    if (c < 0x80)
        return (kClass[c] & cls) ? 1 : 0;
    if (c == 0xE2 && s.compare(p, 3, kKelvin) == 0)
        return 3;
    if (c == 0xC5 && s.compare(p, 2, kLongS) == 0)
        return 2;
    return 0;
}

std::size_t run(std::string_view s, std::size_t p, std::uint8_t cls) {
    const auto* d = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (;;) {
        while (p < n && (kClass[d[p]] & cls))
            ++p;
        if (p >= n || d[p] < 0x80)
            return p;
        std::size_t m = member(s, p, cls);
        if (m == 0)
            return p;
        p += m;
    }
}

// A word boundary at `p`, exactly as the pattern engine sees it (Unicode
// word characters); the engine is asked only where a neighbour is not ASCII.
bool boundary(std::string_view s, std::size_t p) {
    bool before_ascii = p == 0 || static_cast<unsigned char>(s[p - 1]) < 0x80;
    bool after_ascii = p >= s.size() || static_cast<unsigned char>(s[p]) < 0x80;
    if (before_ascii && after_ascii) {
        bool a = p > 0 && (kClass[static_cast<unsigned char>(s[p - 1])] & kWord);
        bool b = p < s.size() && (kClass[static_cast<unsigned char>(s[p])] & kWord);
        return a != b;
    }
    static const Regex word_boundary(R"(\b)");
    return word_boundary.match(s, p, Utf::kTrusted).has_value();
}

// A caseless ASCII word at `p` (`word` in lower case); returns the end or
// npos.
std::size_t literal(std::string_view s, std::size_t p, std::string_view word) {
    for (char w : word) {
        if (p >= s.size())
            return std::string_view::npos;
        const char c = s[p];
        if (c == w || (w >= 'a' && w <= 'z' && (c | 0x20) == w)) {
            ++p;
        } else if (w == 's' && s.compare(p, 2, kLongS) == 0) {
            p += 2;
        } else if (w == 'k' && s.compare(p, 3, kKelvin) == 0) {
            p += 3;
        } else {
            return std::string_view::npos;
        }
    }
    return p;
}

// The start of the character that ends at `p` (a character of a class run:
// ASCII or one of the two letters above).
std::size_t back(std::string_view s, std::size_t p) {
    auto c = static_cast<unsigned char>(s[p - 1]);
    if (c == 0xAA && p >= 3 && s.compare(p - 3, 3, kKelvin) == 0)
        return p - 3;
    if (c == 0xBF && p >= 2 && s.compare(p - 2, 2, kLongS) == 0)
        return p - 2;
    return p - 1;
}

// Whether the character at `p` is a word character.
bool word_at(std::string_view s, std::size_t p) {
    auto c = static_cast<unsigned char>(s[p]);
    if (c < 0x80)
        return kClass[c] & kWord;
    static const Regex word(R"(\w)");
    return word.match(s, p, Utf::kTrusted).has_value();
}

constexpr std::size_t npos = std::string_view::npos;

// The end of "[chars]+\b/*(\?[form]+)?(#[anchor]*)?" from `q`, or npos.
// Everything from `q` up to `known` is known to be made of `chars`.
std::size_t address_tail(std::string_view s, std::size_t q, std::size_t known = 0) {
    std::size_t e = run(s, std::max(q, known), kChars);
    if (e == q)
        return npos;
    // The longest run that ends at a word boundary; inside the run both
    // neighbours of a place are run characters.
    std::size_t end = e;
    if (!boundary(s, e)) {
        end = npos;
        for (std::size_t p = back(s, e); p > q; p = back(s, p)) {
            if (word_at(s, back(s, p)) != word_at(s, p)) {
                end = p;
                break;
            }
        }
        if (end == npos)
            return npos;
    }
    std::size_t p = end;
    while (p < s.size() && s[p] == '/')
        ++p;
    if (p < s.size() && s[p] == '?' && member(s, p + 1, kForm))
        p = run(s, p + 1, kForm);
    if (p < s.size() && s[p] == '#')
        p = run(s, p + 1, kAnchor);
    return p;
}

constexpr std::string_view kProtos[] = {"https://",  "http://",   "ftp://", "news://",
                                        "telnet://", "gopher://", "wais://"};

// Finds the next space or "@" at or after a position; the positions asked
// only grow, so the line is read once.
class SpaceOrAt {
  public:
    explicit SpaceOrAt(std::string_view s) : s_(s) {}
    std::size_t from(std::size_t p) {
        if (p >= from_ && p <= at_)
            return at_;
        from_ = p;
        at_ = p;
        while (at_ < s_.size() && s_[at_] != ' ' && s_[at_] != '@')
            ++at_;
        return at_;
    }

  private:
    std::string_view s_;
    std::size_t from_ = 1;
    std::size_t at_ = 0;
};

// The web address at `i` (a word boundary), or npos. `colon` is the first
// "://" at or after `i` (npos: none).
std::size_t url_at(std::string_view s, std::size_t i, std::size_t colon, SpaceOrAt& space_or_at) {
    // No protocol begins with the letters that stand for k or s.
    const char first = static_cast<char>(s[i] | 0x20);
    // A protocol holds no ":", so the "://" that ends it is the first one;
    // its name takes as many bytes as it has letters, one more where a long
    // s stands for its s.
    const std::size_t name = colon == npos ? 0 : colon - i;
    for (std::string_view proto : kProtos) {
        if (proto[0] != first || name + 3 < proto.size() || name + 3 > proto.size() + 1)
            continue;
        std::size_t q = literal(s, i, proto);
        if (q == npos)
            continue;
        // An optional "login[:password]@" first.
        std::size_t e = run(s, q, kLogin);
        if (e > q && e < s.size()) {
            std::size_t after = npos;
            if (s[e] == '@') {
                after = e + 1;
            } else if (s[e] == ':') {
                std::size_t f = space_or_at.from(e + 1);
                if (f < s.size() && s[f] == '@')
                    after = f + 1;
            }
            if (after != npos) {
                std::size_t end = address_tail(s, after);
                if (end != npos)
                    return end;
            }
        }
        // Login characters are address characters: the run goes on from
        // where the login stopped.
        return address_tail(s, q, e);
    }
    if (first == 'w') {
        std::size_t q = literal(s, i, "www");
        if (q == npos)
            return npos;
        if (q < s.size() && (s[q] == '2' || s[q] == '3') && q + 1 < s.size() && s[q + 1] == '.')
            return address_tail(s, q + 2);
        if (q < s.size() && s[q] == '.')
            return address_tail(s, q + 1);
        return npos;
    }
    if (first != 'f')
        return npos;
    std::size_t q = literal(s, i, "ftp.");
    return q == npos ? npos : address_tail(s, q);
}

// The e-mail address whose login runs from `i` to the "@" at `at`, or npos.
std::size_t mail_at(std::string_view s, std::size_t at) {
    // Domain labels, each followed by a dot; the pattern takes as many as it
    // can and gives them back one by one until a top-level name of two to
    // four letters follows.
    // Most addresses have a few labels: their ends are kept on the stack.
    constexpr std::size_t kFew = 8;
    std::size_t few[kFew];
    std::vector<std::size_t> many;
    std::size_t count = 0;
    std::size_t p = at + 1;
    for (;;) {
        std::size_t l = run(s, p, kDomain);
        if (l == p || l >= s.size() || s[l] != '.')
            break;
        if (count < kFew) {
            few[count] = l + 1;
        } else {
            if (count == kFew)
                many.assign(few, few + kFew);
            many.push_back(l + 1);
        }
        ++count;
        p = l + 1;
    }
    for (std::size_t k = count; k-- > 0;) {
        std::size_t t = count <= kFew ? few[k] : many[k];
        std::size_t stops[5] = {};
        std::size_t letters = 0;
        std::size_t q = t;
        while (letters < 4) {
            std::size_t n = member(s, q, kAlpha);
            if (!n)
                break;
            q += n;
            stops[++letters] = q;
        }
        for (std::size_t len = letters; len >= 2; --len) {
            std::size_t end = stops[len];
            if (!boundary(s, end))
                continue;
            if (end < s.size() && s[end] == '?' && member(s, end + 1, kForm))
                end = run(s, end + 1, kForm);
            return end;
        }
    }
    return npos;
}

bool may_start_url(char c) {
    switch (c | 0x20) {
        case 'h':
        case 'f':
        case 'n':
        case 't':
        case 'g':
        case 'w':
            return true;
        default:
            return false;
    }
}

// Finds plain links left to right; each position is looked at once.
class PlainLinks {
  public:
    explicit PlainLinks(std::string_view s) : s_(s), space_or_at_(s) { next_at_ = s.find('@'); }

    // The first match at or after `from` that starts before `limit`. With
    // `glued`, a mask word stands right before `from` (an earlier link ends
    // there): the engine would see a word character there, so a word boundary
    // at `from` needs a character that is no word character.
    std::optional<LinkMatch> next(std::size_t from, bool glued, std::size_t limit = npos) {
        if (found_ && (found_->start > from || (found_->start == from && !glued))) {
            if (found_->start < limit)
                return found_;
            return std::nullopt;
        }
        std::size_t p = std::max(from, scanned_);
        if (found_) {
            // A named link took the last match in, or ends right before it:
            // the run around `from` is read again, an address may now begin
            // later in it.
            found_.reset();
            run_end_ = 0;
            p = from;
        }
        auto starts_word = [&](std::size_t at) {
            if (glued && at == from)
                return at < s_.size() && !word_at(s_, at);
            return boundary(s_, at);
        };
        const std::size_t stop = std::min(limit, s_.size());
        while (p < stop) {
            // Up to where a link may begin next, no position needs a look.
            const std::size_t start = next_start(p);
            if (start > p) {
                p = std::min(start, stop);
                while (p < stop && (static_cast<unsigned char>(s_[p]) & 0xC0) == 0x80)
                    ++p;
                continue;
            }
            char c = s_[p];
            if (may_start_url(c) && starts_word(p)) {
                // The next "://" is known from where it was looked for; the
                // scan may have gone back before that place.
                const std::size_t colon =
                    colon_from_ <= p && p <= colon_ ? colon_ : s_.find("://", p);
                std::size_t end = url_at(s_, p, colon, space_or_at_);
                if (end != npos)
                    return hit(p, end);
            }
            if (next_at_ != npos && next_at_ < p)
                next_at_ = s_.find('@', p);
            if (next_at_ != npos && member(s_, p, kLogin)) {
                // The run of login characters around p; an address needs "@"
                // right after it, and it ends the same way wherever in the
                // run it begins, so it is tried once per run.
                if (p >= run_end_) {
                    run_end_ = run(s_, p, kLogin);
                    mail_done_ = s_.compare(run_end_, 1, "@") != 0;
                }
                if (!mail_done_ && starts_word(p)) {
                    mail_done_ = true;
                    std::size_t end = mail_at(s_, run_end_);
                    if (end != npos)
                        return hit(p, end, word_at(s_, p));
                }
            } else if (next_at_ == npos && !url_possible(p)) {
                break;
            }
            auto u = static_cast<unsigned char>(c);
            p += u < 0x80 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
        }
        // Up to the limit when the scan stopped there (the rest is read by a
        // later call), else to the end.
        scanned_ = p < s_.size() && p >= stop ? p : s_.size();
        return std::nullopt;
    }

    // Whether next() finds a match at `t` when it reaches it, where `t`
    // follows a blank (a fresh run of login characters).
    bool match_at(std::size_t t) {
        if (t >= s_.size() || !boundary(s_, t))
            return false;
        if (may_start_url(s_[t]) && url_at(s_, t, s_.find("://", t), space_or_at_) != npos)
            return true;
        if (!member(s_, t, kLogin))
            return false;
        std::size_t e = run(s_, t, kLogin);
        return e < s_.size() && s_[e] == '@' && mail_at(s_, e) != npos;
    }

  private:
    // The first position at or after `p` where a link may begin: a web
    // address begins at most six bytes before the "://" in it ("telnet",
    // "gopher") or four before the dot of "www.", "www2.", "www3." or
    // "ftp."; an e-mail address within the run of login characters that ends
    // at the next "@" (a run holds no "@").
    std::size_t next_start(std::size_t p) {
        if (colon_ < p) {
            colon_ = s_.find("://", p);
            colon_from_ = p;
        }
        if (dot_ < p)
            dot_ = s_.find('.', p);
        if (next_at_ != npos && next_at_ < p)
            next_at_ = s_.find('@', p);
        std::size_t start = npos;
        if (colon_ != npos)
            start = colon_ - std::min<std::size_t>(colon_, 6);
        if (dot_ != npos)
            start = std::min(start, dot_ - std::min<std::size_t>(dot_, 4));
        if (next_at_ != npos) {
            if (login_for_ != next_at_) {
                login_for_ = next_at_;
                login_from_ = next_at_;
                // Back over login characters, and over every byte outside
                // ASCII (the caseless Kelvin sign and long s count as "k"
                // and "s"; going further back is safe).
                while (login_from_ > 0 &&
                       (static_cast<unsigned char>(s_[login_from_ - 1]) >= 0x80 ||
                        member(s_, login_from_ - 1, kLogin)))
                    --login_from_;
            }
            start = std::min(start, login_from_);
        }
        return std::max(start, p);
    }

    std::optional<LinkMatch> hit(std::size_t start, std::size_t end, bool mail = false) {
        scanned_ = start + 1;
        found_ = LinkMatch{start, end, false, mail, {}, {}};
        return found_;
    }
    // Whether a web address can still begin at or after p: it holds "://"
    // or begins with www or ftp and a dot. Asked only when no "@" is left,
    // and answered for the rest of the line once.
    bool url_possible(std::size_t p) {
        if (url_checked_from_ != npos && p >= url_checked_from_)
            return url_possible_;
        url_checked_from_ = p;
        url_possible_ = false;
        std::string_view rest = s_.substr(p);
        if (rest.find("://") != std::string_view::npos) {
            url_possible_ = true;
            return true;
        }
        // "www.", "www2.", "www3." or "ftp.": look behind each dot.
        for (std::size_t dot = rest.find('.'); dot != npos && !url_possible_;
             dot = rest.find('.', dot + 1)) {
            for (std::size_t back : {std::size_t{3}, std::size_t{4}}) {
                if (dot >= back && (literal(rest, dot - back, "www") != npos ||
                                    literal(rest, dot - back, "ftp") != npos))
                    url_possible_ = true;
            }
        }
        return url_possible_;
    }

    std::string_view s_;
    SpaceOrAt space_or_at_;
    std::size_t scanned_ = 0;
    std::optional<LinkMatch> found_;
    std::size_t next_at_ = npos;
    std::size_t run_end_ = 0;
    bool mail_done_ = true;
    std::size_t url_checked_from_ = npos;
    bool url_possible_ = false;
    // The next "://" and "." at or after a position asked before (npos:
    // none), and where the login run before the "@" at `login_for_` begins.
    std::size_t colon_ = 0;
    std::size_t colon_from_ = npos;
    std::size_t dot_ = 0;
    std::size_t login_for_ = npos;
    std::size_t login_from_ = 0;
};

// Finds named links left to right. The label of a named link runs up to the
// last blank before the first "]" after its "[" (the target holds no blank),
// so every "[" between two closing brackets shares one blank and one target:
// that target is tried once.
class NamedLinks {
  public:
    NamedLinks(const RegexBank& rx, std::string_view s) : rx_(rx), s_(s) {}

    std::optional<LinkMatch> next(std::size_t from) {
        if (found_ && found_->start >= from)
            return found_;
        found_.reset();
        if (dead_)
            return std::nullopt;
        for (std::size_t b = s_.find('[', std::max(from, scanned_)); b != npos;
             b = s_.find('[', b + 1)) {
            scanned_ = b + 1;
            if (b + 1 < s_.size() && s_[b + 1] == '[') {
                // The label may be an image in brackets.
                if (std::optional<Match> m = rx_.namedImageLink.match(s_, b, Utf::kTrusted)) {
                    found_ =
                        LinkMatch{b, m->end(), true, false, m->group("label"), m->group("link")};
                    return found_;
                }
            }
            if (close_ == npos || close_ <= b) {
                close_ = s_.find(']', b + 1);
                if (close_ == npos) {
                    dead_ = true;  // no "[" after this one has a "]" either
                    return std::nullopt;
                }
                // The last blank before the bracket, and what follows it.
                blank_ = npos;
                for (std::size_t p = close_; p > b + 2;) {
                    if (s_[--p] == ' ') {
                        blank_ = p;
                        break;
                    }
                }
                target_end_ = blank_ != npos ? target_end(blank_ + 1) : npos;
            }
            if (blank_ != npos && blank_ >= b + 2 && target_end_ != npos) {
                found_ = LinkMatch{b,
                                   target_end_,
                                   true,
                                   false,
                                   s_.substr(b + 1, blank_ - b - 1),
                                   s_.substr(blank_ + 1, target_end_ - 1 - (blank_ + 1))};
                return found_;
            }
        }
        dead_ = true;
        return std::nullopt;
    }

  private:
    // The end of the target that begins at `t` (after the last blank of the
    // label), with its "]" at close_; npos when there is none. The target
    // pattern is url|mail|local followed by "]". No character of these
    // classes is a "]" except in the password of a web address, so without
    // one the match ends at close_; and every address without "?" and
    // without a password is made of the characters of `local`. A target
    // that is made of them is one; anything else is left to the pattern.
    std::size_t target_end(std::size_t t) {
        std::size_t e = run(s_, t, kChars);
        if (e < close_ && s_[e] == '#')
            e = run(s_, e + 1, kAnchor);
        if (e == close_ && e > t) {
            // A password may run past this "]" up to an "@" before the next
            // space; then the pattern decides.
            bool proto = s_.substr(t, close_ - t).find("://") != npos;
            std::size_t after = space_or_at_.from(close_ + 1);
            if (!proto || after >= s_.size() || s_[after] != '@')
                return close_ + 1;
        }
        std::optional<Match> m = rx_.namedLinkTarget.match(s_, t, Utf::kTrusted);
        return m ? m->end() : npos;
    }

    const RegexBank& rx_;
    std::string_view s_;
    SpaceOrAt space_or_at_{s_};
    std::size_t scanned_ = 0;
    std::optional<LinkMatch> found_;
    bool dead_ = false;
    std::size_t close_ = npos;
    std::size_t blank_ = npos;
    std::size_t target_end_ = npos;
};

}  // namespace

bool starts_with_email(std::string_view text) {
    if (text.empty() || !boundary(text, 0))
        return false;
    std::size_t at = run(text, 0, kLogin);
    return at > 0 && at < text.size() && text[at] == '@' && mail_at(text, at) != npos;
}

bool starts_like_host(std::string_view text) {
    std::size_t q = literal(text, 0, "www");
    if (q != npos) {
        if (q < text.size() && (text[q] == '2' || text[q] == '3'))
            ++q;
        return q < text.size() && text[q] == '.';
    }
    return literal(text, 0, "ftp.") != npos;
}

LinkMatch find_plain_link(std::string_view line, std::size_t from) {
    PlainLinks plain(line);
    std::optional<LinkMatch> m = plain.next(from, false);
    return m ? *m : LinkMatch{from, from, false, false, {}, {}};
}

void for_each_link(const RegexBank& rx, std::string_view line,
                   const std::function<void(const LinkMatch&)>& fn) {
    PlainLinks plain(line);
    NamedLinks named(rx, line);
    bool brackets = line.find('[') != npos;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // A plain link is looked for only up to the next named link, which it
        // beats when it starts there or before: the address inside a named
        // link is not read twice.
        std::optional<LinkMatch> n = brackets ? named.next(pos) : std::nullopt;
        std::optional<LinkMatch> p = plain.next(pos, pos > 0, n ? n->start + 1 : npos);
        if (!p && n) {
            // The named link wins. What the plain finder would have found by
            // reading on decides where it goes on after the named link: a
            // match inside it is dropped and the finder starts again after
            // it; a later one is kept. Where the target is a plain address
            // there is one inside; otherwise the finder reads on as it would.
            const auto target = static_cast<std::size_t>(n->target.data() - line.data());
            if (n->target.empty() || !plain.match_at(target))
                plain.next(n->start + 1, false);
        }
        if (!p && !n)
            break;
        const LinkMatch& m = p ? *p : *n;
        fn(m);
        pos = m.end;
    }
}

}  // namespace dayleaf::quillmark
