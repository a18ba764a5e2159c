// The one-pass link finder against the plain rule it stands for: search the
// named-link and the plain-link pattern from the start of the line, take the
// earlier (a named link on a tie loses), put a mask word in its place, and
// search again. On random lines made of address pieces both must give the
// same links, except where that rule lets a later link take in the mask word
// of an earlier one (which loses the earlier text); the finder never does.
#include "quillmark/links.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quillmark/inline.h"
#include "quillmark/regex_bank.h"
#include "support/random_pieces.h"
#include "util/unicode.h"

namespace dayleaf::quillmark::test {
namespace {

using Links = std::vector<std::pair<std::string, std::string>>;

struct Masked {
    std::string line;
    Links links;
    bool took_in_a_mask = false;
};

Masked by_rescanning(std::string line) {
    const RegexBank& rx = getRegexes();
    Masked out;
    std::vector<std::pair<std::size_t, std::size_t>> masks;  // [start, end] of mask words
    for (;;) {
        std::optional<Match> named = rx.linkmark.search(line, 0);
        std::optional<Match> plain = rx.link.search(line, 0);
        if (!named && !plain)
            break;
        bool take_named = named && (!plain || named->start() < plain->start());
        const Match& m = take_named ? *named : *plain;
        std::size_t s = m.start();
        std::size_t e = m.end();
        for (const auto& [ms, me] : masks)
            out.took_in_a_mask = out.took_in_a_mask || (s <= me && e >= ms);
        if (take_named) {
            out.links.emplace_back(unicode::rstrip(m.group("label")), m.str("link"));
        } else {
            out.links.emplace_back("", m.str(0));
        }
        line.replace(s, e - s, MASK_LINK);
        long shift = static_cast<long>(MASK_LINK.size()) - static_cast<long>(e - s);
        for (auto& [ms, me] : masks) {
            if (ms >= e) {
                ms = static_cast<std::size_t>(static_cast<long>(ms) + shift);
                me = static_cast<std::size_t>(static_cast<long>(me) + shift);
            }
        }
        masks.emplace_back(s, s + MASK_LINK.size());
    }
    out.line = line;
    return out;
}

Masked in_one_pass(const std::string& line) {
    Masked out;
    std::size_t pos = 0;
    for_each_link(getRegexes(), line, [&](const LinkMatch& m) {
        if (m.named) {
            out.links.emplace_back(unicode::rstrip(m.label), std::string(m.target));
        } else {
            out.links.emplace_back("", line.substr(m.start, m.end - m.start));
        }
        out.line.append(line, pos, m.start - pos).append(MASK_LINK);
        pos = m.end;
    });
    out.line.append(line, pos, std::string::npos);
    return out;
}

TEST(Links, OnePassFindsWhatRescanningFinds) {
    // Pieces of addresses, brackets, blanks and the letters that caseless
    // matching folds (KELVIN SIGN, LONG S).
    const std::vector<std::string> pieces = {
        "http://",  "https://", "ftp://", "wais://", "www.",    "www2.",
        "ftp.",     "a",        "b",      "x1",      "de",      "com",
        ".",        "@",        ":",      "/",       "?",       "#",
        "[",        "]",        " ",      " ",       "-",       "_",
        "=",        ";",        "*",      "!",       "é",       "\xE2\x84\xAA",
        "\xC5\xBF", ".png",     "%",      "&",       "(",       "'",
        "httpſ://", "WWW.",     "\t",     "1",       "[a.png]", "~"};
    dayleaf::testing::RandomPieces random(0x9E3779B97F4A7C15ull);
    int compared = 0;
    for (int round = 0; round < 60000; ++round) {
        std::string line = random.text(pieces, 14);
        Masked slow = by_rescanning(line);
        if (slow.took_in_a_mask)
            continue;
        ++compared;
        Masked fast = in_one_pass(line);
        ASSERT_EQ(fast.links, slow.links) << "line: " << line;
        ASSERT_EQ(fast.line, slow.line) << "line: " << line;
    }
    EXPECT_GT(compared, 50000);
}

TEST(Links, EveryProtocolAsThePatternSeesIt) {
    // The finder tries a protocol only where the next "://" is as far away as
    // its name is long; a long s standing for its s takes one byte more, and
    // a name one letter short or long is no protocol.
    const RegexBank& rx = getRegexes();
    const std::vector<std::string> names = {
        "https", "http", "ftp", "news", "telnet", "gopher", "wais",    "HTTPS", "Telnet",
        "httpſ", "newſ", "htt", "ttp",  "httpss", "xhttp",  "gophers", "hhttp", "wai"};
    for (const std::string& name : names) {
        for (const char* before : {"", "a ", "(", "[x] "}) {
            const std::string line = std::string(before) + name + "://ab.cd/e f " + name + "://g.h";
            std::optional<Match> want = rx.link.search(line, 0);
            LinkMatch got = find_plain_link(line);
            ASSERT_EQ(got.end > got.start, want.has_value()) << line;
            if (want) {
                EXPECT_EQ(got.start, want->start()) << line;
                EXPECT_EQ(got.end, want->end()) << line;
            }
        }
    }
}

TEST(Links, AddressKindsAsThePatternsSeeThem) {
    // Whether an address is an e-mail address or begins like a host name is
    // read by hand; the patterns decide the same.
    const RegexBank& rx = getRegexes();
    const std::vector<std::string> pieces = {
        "a", "b1", "_", "-",   ".", "@", "de",           "com",      "www", "WwW", "ftp", "FTP",
        "2", "3",  "?", "x=1", "#", "é", "\xE2\x84\xAA", "\xC5\xBF", " ",   ":",   "/",   "info"};
    dayleaf::testing::RandomPieces random(0x9E3779B97F4A7C15ull);
    int mails = 0;
    for (int round = 0; round < 60000; ++round) {
        // Half of them shaped like "login@domain.top", with pieces anywhere.
        std::string text = random.text(pieces, 4);
        if (random.next() % 2)
            text += "@" + random.piece(pieces) + "." + random.piece(pieces);
        const std::size_t n = random.next() % 3;
        for (std::size_t i = 0; i < n; ++i)
            text += random.piece(pieces);
        bool mail = rx.email.match(text, 0).has_value();
        mails += mail;
        ASSERT_EQ(starts_with_email(text), mail) << text;
        ASSERT_EQ(starts_like_host(text), rx.guess.match(text, 0).has_value()) << text;
    }
    EXPECT_GT(mails, 100);
}

TEST(Links, AnAddressTheFinderKnowsForMailIsMailToTheTagger) {
    // The finder marks the e-mail addresses it found from their "@" that begin
    // with a word character, and the tagger does not ask again: each of them
    // must be one that starts_with_email takes.
    const RegexBank& rx = getRegexes();
    const std::vector<std::string> pieces = {
        "a",        "b1",   "_",    "-",   ".",   "@",   "de",  "com",   "www",
        "ftp",      "FTP",  "2",    "?",   "x=1", "#",   "é",   " ",     "\xE2\x84\xAA",
        "\xC5\xBF", ":",    "/",    "[",   "]",   "[a ", "x@y", ".de",   "://",
        "http",     "ftp.", "#b] ", "e.g", "q-",  "-b",  "@x.", "ab.cd", "1.2"};
    dayleaf::testing::RandomPieces random(0xD1B54A32D192ED03ull);
    int known = 0;
    int unknown_mail = 0;
    for (int round = 0; round < 40000; ++round) {
        const std::string line = random.text(pieces, 16);
        for_each_link(rx, line, [&](const LinkMatch& m) {
            if (m.named)
                return;
            const std::string text = line.substr(m.start, m.end - m.start);
            if (m.mail) {
                ++known;
                ASSERT_TRUE(starts_with_email(text)) << text << " in " << line;
            } else if (starts_with_email(text)) {
                ++unknown_mail;
            }
        });
    }
    EXPECT_GT(known, 1000);
    // Addresses glued to a dash, and web addresses with a login, stay for
    // the tagger to decide.
    EXPECT_GT(unknown_mail, 10);
}

TEST(Links, AfterANamedLinkWithoutAnAddressTheFinderReadsOn) {
    // Nothing inside "[a #b]" is a plain address, so the e-mail address after
    // it begins where it would without the named link (after the dash); with
    // an address inside, the finder starts again right after the bracket.
    Masked m = in_one_pass("[a #b]-01x@y.de [c http://d.ef]-02x@y.de");
    ASSERT_EQ(m.links.size(), 4u);
    EXPECT_EQ(m.links[1].second, "01x@y.de");
    EXPECT_EQ(m.links[3].second, "-02x@y.de");
}

TEST(Links, NeverTakesInAnEarlierLink) {
    // The rescanning rule would read the mask word of the first address as
    // the login of an e-mail address and lose "@y.de".
    Masked m = in_one_pass("http://a.b#x@y.de");
    ASSERT_EQ(m.links.size(), 1u);
    EXPECT_EQ(m.links[0].second, "http://a.b#x");
    EXPECT_EQ(m.line, std::string(MASK_LINK) + "@y.de");
}

}  // namespace
}  // namespace dayleaf::quillmark::test
