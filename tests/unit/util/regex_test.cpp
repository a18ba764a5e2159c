/*
 * Holds the Regex wrapper around PCRE2 to the behaviour of Python's re module: substitution
 * templates, escapes, Unicode classes, white space, empty matches and splitting. Text is UTF-8 and
 * positions are byte offsets. The later tests use sub() and contains() as the reference for
 * replace_in, which takes shortcuts past subjects that cannot match. They compare both the
 * resulting text and the returned flag, first on chosen cases and then on random subjects.
 */
#include "util/regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "support/random_pieces.h"

namespace dayleaf {
namespace {

TEST(Regex, SubstitutionTemplates) {
    struct Case {
        const char* pattern;
        const char* templ;
        const char* subject;
        const char* expected;
        const char* why;
    };
    // Empty matches are the delicate part. For x* on "abxd" there is one before a, one before b,
    // then the real match "x", another empty one right after it and one at the end, giving
    // "-a-b--d-". In the \g<1>0 row the brackets end the group number; a plain \10 would mean
    // group ten.
    const Case cases[] = {
        {R"((\w+)-(\w+))", R"(\2-\1)", "ab-cd x-y", "cd-ab y-x", "numbered groups"},
        {R"((?P<k>\w+)=(?P<v>\w+))", R"(\g<v>:\g<k>)", "a=1", "1:a", "named groups"},
        {R"((a)|(b))", R"([\1\2])", "ab", "[a][b]", "a group that did not take part is empty"},
        {R"(x)", R"(\\n\n)", "x", "\\n\n", "escaped backslash and a line feed"},
        {R"((\d))", R"(\g<1>0)", "7", "70", "\\g<1> followed by a digit"},
        {R"(x)", R"(a\&b)", "x", "a\\&b", "unknown non-letter escape is kept"},
        {R"(x*)", "-", "abxd", "-a-b--d-", "empty matches beside a non-empty one"},
        {R"(\b)", "|", "ab cd", "|ab| |cd|", "empty matches at word boundaries"},
        {R"(^)", ">", "a\nb", ">a\nb", "^ without multiline matches once"},
        {R"($)", "<", "a\n", "a<\n<", "$ before a final line break and at the very end"},
        {R"(x*)", "-", "äb日", "-ä-b-日-", "empty matches step over whole code points"},
        {R"(a|)", "-", "bab", "-b--b-", "an empty alternative after a non-empty match"},
        {R"(\s+)", " ", "a  b", "a b", "Unicode white space"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern).sub(c.templ, c.subject), c.expected) << c.why;
    }
    // With multiline, ^ also matches after the line feed, unlike in the table row for the same
    // pattern.
    EXPECT_EQ(Regex("^", kMultiline).sub(">", "a\nb"), ">a\n>b");
    // An unknown escape is an error when a letter follows the backslash, while the table shows \&
    // passing through unchanged.
    EXPECT_THROW(Regex("x").sub(R"(\q)", "x"), RegexError);
}

TEST(Regex, PythonDialect) {
    // \uXXXX denotes a code point; \Z is the very end, not before a final newline.
    EXPECT_TRUE(Regex(R"(\uFF03tag)").contains("＃tag"));
    // PCRE2's own \Z also matches before a final newline, so this fails if the pattern is handed
    // over untranslated.
    EXPECT_FALSE(Regex(R"(a\Z)").contains("a\n"));
    EXPECT_TRUE(Regex(R"(a$)").contains("a\n"));
    EXPECT_TRUE(Regex(R"((?P<x>a)(?P=x))").contains("aa"));
}

TEST(Regex, UnicodeClasses) {
    EXPECT_EQ(Regex(R"(\w+)").search("  über ")->str(), "über");
    // The subject is an Arabic-Indic digit three: \d takes decimal digits of any script.
    EXPECT_TRUE(Regex(R"(^\d$)").contains("٣"));
    // Word characters without digits and underscore leave the letters, so the match stops at the
    // underscore.
    EXPECT_EQ(Regex(R"([^\W\d_]+)").search("12ab_c")->str(), "ab");
    EXPECT_EQ(Regex("ÄPFEL", kIgnoreCase).search("äpfel")->str(), "äpfel");
}

TEST(Regex, MatchSearchFullmatchAndPositions) {
    Regex re(R"((\d+)-(\d+))");
    // "on " fills bytes 0 to 2, so the match covers 3 up to but not including 8. match() must
    // succeed exactly at the given position, and fullmatch() must also use up the whole subject.
    auto m = re.search("on 12-34 and", 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start(), 3u);
    EXPECT_EQ(m->end(), 8u);
    EXPECT_EQ(m->str(2), "34");
    EXPECT_FALSE(re.match("on 12-34"));
    EXPECT_TRUE(re.match("on 12-34", 3));
    EXPECT_TRUE(re.fullmatch("12-34"));
    EXPECT_FALSE(re.fullmatch("12-34x"));
    // Group 0, the whole match, is not counted.
    EXPECT_EQ(re.group_count(), 2u);
}

TEST(Regex, WhiteSpaceAsPythonSeesIt) {
    // U+001C..U+001F are white space to Python's str and re, not to PCRE2.
    const std::string fs = "\x1c";
    EXPECT_TRUE(Regex(R"(^\s*$)").search(" \t" + fs + "\u00a0"));
    // The wider meaning of white space has to reach the negated forms and the inside of classes as
    // well, which the next lines check one by one.
    EXPECT_FALSE(Regex(R"(\S)").search(fs + " "));
    EXPECT_FALSE(Regex(R"([^\s])").search(fs));
    EXPECT_TRUE(Regex(R"([\sa])").search(fs));
    EXPECT_EQ(Regex(R"(\S+)").search(fs + "ab" + fs)->str(), "ab");
    // Classes that begin with a bracket, and escaped brackets, still read right.
    EXPECT_EQ(Regex(R"([]\s]+)").search("x] " + fs + "y")->str(), "] " + fs);
    EXPECT_EQ(Regex(R"(\[(\S)\])").search("[a]")->str(1), "a");
    EXPECT_EQ(Regex(R"([^]]+)").search("ab]")->str(), "ab");
    // Here the backslash is itself escaped and the s is a letter. Looking for the two characters
    // \s without regard to what precedes them would misread this pattern.
    EXPECT_EQ(Regex(R"(\\s)").search("a\\sb")->str(), "\\s");
}

TEST(Regex, TrustedSubjectsSkipOnlyTheUtf8Check) {
    Regex re(R"(\[(\w+)\])");
    std::string subject = "ä [ö] [b]";
    // The same matches, with and without the check, also from an offset.
    auto checked = re.search(subject, 3);
    auto trusted = re.search(subject, 3, Utf::kTrusted);
    ASSERT_TRUE(checked && trusted);
    EXPECT_EQ(trusted->str(1), "ö");
    EXPECT_EQ(trusted->start(), checked->start());
    EXPECT_EQ(re.match(subject, 8, Utf::kTrusted)->str(1), "b");  // "ä [ö] " is 8 bytes
    EXPECT_TRUE(re.contains(subject, Utf::kTrusted));
    // Checked calls still refuse broken text.
    EXPECT_THROW(re.search("\xff[a]"), RegexError);
}

TEST(Regex, FindAllAndSplit) {
    auto all = Regex(R"(\d+)").find_all("a1b22c333");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].str(), "333");
    // Two separators in a row leave an empty piece between them, and a captured separator is
    // returned among the pieces.
    EXPECT_EQ(Regex(",").split("a,b,,c"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(Regex("(,)").split("a,b"), (std::vector<std::string>{"a", ",", "b"}));
    // Three empty matches: before a, before b and at the end.
    EXPECT_EQ(Regex("x*").find_all("ab").size(), 3u);
}

TEST(Regex, SubnCountsAndLimits) {
    // The third argument limits the replacements, so the last a stays; the count returned is of
    // replacements made.
    auto [out, n] = Regex("a").subn("b", "aaa", 2);
    EXPECT_EQ(out, "bba");
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(Regex("o").sub([](const Match& m) { return "[" + m.str() + "]"; }, "foo"), "f[o][o]");
}

TEST(Regex, EscapeMakesTextLiteral) {
    // In the pattern language an unescaped \f would mean a form feed, and the other marks have
    // special meanings too, so a full match needs each of them escaped.
    const std::string text = "a.b*c(d)[e]\\f+g?h|i^j$k{l}#m n";
    EXPECT_TRUE(Regex(Regex::escape(text)).fullmatch(text));
}

TEST(Regex, BadPatternThrows) {
    EXPECT_THROW(Regex("(unclosed"), RegexError);
}

TEST(Regex, CatastrophicBacktrackingGivesUpQuickly) {
    // The nested repeats can divide 5000 letters in 2^4999 ways, and the b before the end makes
    // each of them fail. The search must come back with no match rather than try them all or
    // throw.
    Regex re(R"((a+)+$)");
    std::string subject(5000, 'a');
    subject += "b";
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(re.search(subject));
    // Not a timing assertion: it only must not run for minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// replace_in passes over subjects that cannot match (no literal beginning,
// no fixed first or required byte); it must replace exactly as sub() does.
TEST(Regex, ReplaceInAgreesWithSub) {
    struct Case {
        const char* pattern;
        unsigned flags;
        const char* templ;
        const char* subject;
    };
    // The rows mix patterns with a usable fixed beginning and patterns that only seem to have one.
    // "ab|cd" may start with c, and "ab?c" must find "ac" although it has no b. The caseless s
    // must match a two-byte character that contains neither s nor S.
    const Case kCases[] = {
        {"LINEBREAK", kNoFlags, "<br />", "a LINEBREAK b LINEBREAK"},
        {"LINEBREAK", kNoFlags, "<br />", "no break"},
        {R"(src=\"WIDTH(\d+)-)", kNoFlags, R"(width="\1" src=")", R"(<img src="WIDTH30-a.png">)"},
        {"ab|cd", kNoFlags, "X", "only cd here"},  // an alternative begins otherwise
        {"ab?c", kNoFlags, "X", "ac and abc"},     // an optional letter
        {"abc", kIgnoreCase, "X", "ABC"},          // case does not matter
        {"s", kIgnoreCase, "X", "\xC5\xBF"},       // long s is an s without case
        {R"(\{(.*?)\|color:(.+?)\})", kNoFlags, R"(\1)", "{a|color:red} {b"},
        {R"(\\\\[\s]*$)", kNoFlags, "BR", "end\\\\  "},
        {"x*", kNoFlags, "-", "abc"},  // empty matches
    };
    for (const Case& c : kCases) {
        Regex re(c.pattern, c.flags);
        std::string in_place = c.subject;
        bool changed = re.replace_in(in_place, c.templ);
        EXPECT_EQ(in_place, re.sub(c.templ, c.subject)) << c.pattern << " on " << c.subject;
        // The return value says whether the pattern matched, which is what contains() answers.
        EXPECT_EQ(changed, re.contains(c.subject)) << c.pattern << " on " << c.subject;
    }
}

// replace_in also passes over subjects that lack literal text every match
// holds after its beginning; on random subjects made of pieces of the
// patterns it must still replace exactly as sub() does.
TEST(Regex, ReplaceInWithInnerLiteralsAgreesWithSub) {
    // Text that looks required often is not: "ab?cd" matches "acd", so only "cd" may be demanded
    // after the a. Lookahead consumes nothing, a\bcd can never match, and (?i) makes a plain byte
    // search for the letters wrong.
    const char* const patterns[] = {
        R"(htmladdnormallink\{(.*)\}\{file://(.*)\})",
        "BEGINEQUATION(.+?)ENDEQUATION",
        R"(includegraphics\{("?)WIDTH(\d+)-)",
        "a(b)+cd",
        "x(?:ab)?cd",
        "a[}{]b{2}cd",
        R"((ab)\1cd)",
        R"(a\bcd)",
        "ab+cd",
        "ab*cd",
        "ab?cd",
        "a.bcd",
        "(?=ab)abcd",
        R"(q\d+xy)",
        "(a|b)cd",
        "[ab]cd",
        R"(a\.b\}c)",
        "ab{1,2}cd",
        "a+?bcd",
        "(a)xy?zw",
        "(a)x(y)*zw",
        // Braces that are text, and repetitions.
        "begin{document}",
        "ab{cd}",
        "a{,2}b",
        "ab{2,}cd",
        "ab{",
        // Letters made caseless inside the pattern.
        "(?i)abcd",
        "a(?i)bcd",
    };
    // Long pieces such as "htmladdnormallink{" let the long patterns match now and then. Fragments
    // such as "{cd}" and "xzw" produce near misses, and "é" puts multi-byte text in between.
    const std::vector<std::string> pieces = {"a",
                                             "b",
                                             "c",
                                             "d",
                                             "x",
                                             "y",
                                             "z",
                                             "w",
                                             "q",
                                             "1",
                                             "}",
                                             "{",
                                             "}{",
                                             ".",
                                             " ",
                                             "\"",
                                             "ab",
                                             "cd",
                                             "bcd",
                                             "abcd",
                                             "xzw",
                                             "axzw",
                                             "file://",
                                             "htmladdnormallink{",
                                             "BEGINEQUATION",
                                             "ENDEQUATION",
                                             "WIDTH3-",
                                             "includegraphics{",
                                             "xy",
                                             "é",
                                             "begin{document}",
                                             "{document}",
                                             "{cd}",
                                             "{,2}",
                                             "bb",
                                             "ABCD",
                                             "BcD"};
    // The seed is constant, and one generator serves all patterns, so inserting a pattern or a
    // piece changes the subjects seen by the patterns after it.
    dayleaf::testing::RandomPieces random(0x9E3779B97F4A7C15ull);
    int changed = 0;
    for (const char* pattern : patterns) {
        Regex re(pattern);
        for (int round = 0; round < 3000; ++round) {
            std::string subject = random.text(pieces, 10);
            std::string in_place = subject;
            // Group 0 in brackets shows where each match begins and ends: "ab+cd" turns "xabbcd"
            // into "x<abbcd>", so a match of the wrong length is noticed too.
            bool did = re.replace_in(in_place, "<\\g<0>>");
            changed += did ? 1 : 0;
            ASSERT_EQ(in_place, re.sub("<\\g<0>>", subject)) << pattern << " on " << subject;
            ASSERT_EQ(did, re.contains(subject)) << pattern << " on " << subject;
        }
    }
    // Agreement proves little if hardly anything matches, so of the 84000 subjects more than 2000
    // must really have been changed.
    EXPECT_GT(changed, 2000);
}

}  // namespace
}  // namespace dayleaf
