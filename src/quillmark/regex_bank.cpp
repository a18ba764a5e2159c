/*
 * Builds the patterns that tell the parts of a Quillmark text apart and hands them out as one
 * shared, constant bank. The fixed patterns are compiled in the constructor's initializers; the
 * link patterns are then joined in its body from small pieces of pattern text, with format()
 * filling the slots. getRegexes() makes the bank on its first call, and get() finds a pattern in
 * it by its key. may_be_bar() stands beside the bank as a cheap test by hand that spares most
 * lines the bar pattern, so the two must change together.
 */
#include "quillmark/regex_bank.h"

#include <initializer_list>
#include <utility>

namespace dayleaf::quillmark {

namespace {

// Python's str.format with positional "{}" slots; "{{" and "}}" are braces.
std::string format(std::string_view pattern, std::initializer_list<std::string_view> args) {
    // The doubled brace is tested before the slot, so "{{2,4}}" comes out as the repeat count
    // "{2,4}". A brace that is neither doubled nor part of "{}" is copied as it is. Slots take the
    // arguments in turn, so `pattern` must not hold more slots than `args` has texts.
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out.push_back(c);
            ++i;
        } else if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out.append(*arg++);
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The two title patterns share one skeleton with a slot for the mark run and
// one for the text.
std::string title_pattern(std::string_view id, std::string_view txt) {
    // \1 is the opening mark run, so the closing run must be as long: "== a ==" is a title, "=== a
    // ==" is not, since the text may not begin or end with the mark. `id` has to stay the first
    // group for this to hold.
    return "^ *(?P<id>" + std::string(id) + ")(?P<txt>" + std::string(txt) +
           ")\\1(\\[(?P<label>[\\w-]*)\\])?\\s*$";
}

// The brackets belong to the pattern and group 1 is the file name alone. No blank is allowed in
// the name, which keeps an image apart from a named link.
constexpr std::string_view kImg = R"re(\[([\w_,.+%$#@!?+~/-]+\.(png|jpe?g|gif|eps|bmp|svg))\])re";

}  // namespace

// The inline marks want a character that is no blank on both inner sides, and extra closing marks
// fall to the text: "**a***" gives "a*" as group 1. The link patterns and `email` get their value
// in the body, because they are joined from `urlskel`, which is filled there.
RegexBank::RegexBank()
    : blockVerbOpen(R"re(^```\s*$)re"),
      blockVerbClose(R"re(^```\s*$)re"),
      blockRawOpen(R"re(^"""\s*$)re"),
      blockRawClose(R"re(^"""\s*$)re"),
      blockTaggedOpen(R"re(^'''\s*$)re"),
      blockTaggedClose(R"re(^'''\s*$)re"),
      blockCommentOpen(R"re(^%%%\s*$)re"),
      blockCommentClose(R"re(^%%%\s*$)re"),
      oneLineVerb(R"re(^``` (?=.))re"),
      oneLineRaw(R"re(^""" (?=.))re"),
      oneLineTagged(R"re(^''' (?=.))re"),
      quote(R"re(^\t+)re"),
      list(R"re(^( *)(-) (?=[^ ]))re"),
      numlist(R"re(^( *)(\+) (?=[^ ]))re"),
      deflist(R"re(^( *)(:) (.*)$)re"),
      listclose(R"re(^( *)([-+:])\s*$)re"),
      bar(R"re(^(\s*)([_=-]{20,})\s*$)re"),
      table(R"re(^ *\|([|_/])? )re"),
      blankline(R"re(^\s*$)re"),
      comment(R"re(^%)re"),
      special(R"re(^%!\s*)re"),
      title(title_pattern("[=]{1,5}", "[^=](|.*[^=])")),
      numtitle(title_pattern("[+]{1,5}", "[^+](|.*[^+])")),
      fontMono(R"re(``([^\s](|.*?[^\s])`*)``)re"),
      raw(R"re(""([^\s](|.*?[^\s])"*)"")re"),
      tagged(R"re(''([^\s](|.*?[^\s])'*)'')re"),
      fontBold(R"re(\*\*([^\s](|.*?[^\s])\**)\*\*)re"),
      fontItalic(R"re(//([^\s](|.*?[^\s])/*)//)re"),
      fontUnderline(R"re(__([^\s](|.*?[^\s])_*)__)re"),
      fontStrike(R"re(--([^\s](|.*?[^\s])-*)--)re"),
      img(kImg, kIgnoreCase),
      email("x"),
      link("x"),
      linkmark("x"),
      namedImageLink("x"),
      namedLinkTarget("x"),
      setting(R"re(^%!\s*(?P<name>[a-z]+)\s*(\((?P<target>\w*)\))?\s*:\s*(?P<value>\S.*?)\s*$)re",
              kIgnoreCase),
      tableBorder(R"re( (\|+) *$)re"),
      tableSpan(R"re( (\|+)\| )re"),
      guess(R"re(^(www[23]?|ftp)\.)re", kIgnoreCase) {
    // `proto` and `guess` are whole groups, while `login`, `chars`, `anchor` and `form` are only
    // the inside of a character class, so their slots stand between brackets. The "-" must stay
    // last in those four, or it would form a range.
    urlskel = {
        {"proto", R"re((https?|ftp|news|telnet|gopher|wais)://)re"},
        {"guess", R"re((www[23]?|ftp)\.)re"},
        {"login", "A-Za-z0-9_.-"},
        {"pass", "[^ @]*"},
        {"chars", "A-Za-z0-9%._/~:,=$@&+-"},
        {"anchor", "A-Za-z0-9%._-"},
        {"form", "A-Za-z0-9/%&=+:;.,$@*_-"},
        {"punct", ".,;:!?"},
    };
    const auto& u = urlskel;
    std::string login = format(R"re(([{}]+(:{})?@)?)re", {u.at("login"), u.at("pass")});
    std::string url =
        format(R"re(\b({}{}|{})[{}]+\b/*(\?[{}]+)?(#[{}]*)?)re",
               {u.at("proto"), login, u.at("guess"), u.at("chars"), u.at("form"), u.at("anchor")});
    // The second form is needed for a target with an anchor, such as "page.html#top" or "#top"
    // alone, as `chars` holds no "#".
    std::string local =
        format(R"re([{}]+|[{}]*(#[{}]*))re", {u.at("chars"), u.at("chars"), u.at("anchor")});
    std::string mail = format(R"re(\b[{}]+@([A-Za-z0-9_-]+\.)+[A-Za-z]{{2,4}}\b(\?[{}]+)?)re",
                              {u.at("login"), u.at("form")});
    email = Regex(mail, kIgnoreCase);
    link = Regex(url + "|" + mail, kIgnoreCase);
    // The group around the alternatives makes the closing bracket count for each of them, not just
    // for the last.
    std::string target = R"re((?P<link>)re" + url + "|" + mail + "|" + local + R"re()\])re";
    linkmark =
        Regex(R"re(\[(?P<label>)re" + std::string(kImg) + R"re(|[^]]+) )re" + target, kIgnoreCase);
    namedImageLink = Regex(R"re(\[(?P<label>)re" + std::string(kImg) + ") " + target, kIgnoreCase);
    namedLinkTarget = Regex(target, kIgnoreCase);
}

// Some keys begin with a digit and so differ from their member's name. The helper patterns, such
// as `setting` and `guess`, have no key and give nullptr. The pointer returned points into this
// bank.
const Regex* RegexBank::get(std::string_view key) const {
    static const std::pair<std::string_view, const Regex RegexBank::*> kKeys[] = {
        {"blockVerbOpen", &RegexBank::blockVerbOpen},
        {"blockVerbClose", &RegexBank::blockVerbClose},
        {"blockRawOpen", &RegexBank::blockRawOpen},
        {"blockRawClose", &RegexBank::blockRawClose},
        {"blockTaggedOpen", &RegexBank::blockTaggedOpen},
        {"blockTaggedClose", &RegexBank::blockTaggedClose},
        {"blockCommentOpen", &RegexBank::blockCommentOpen},
        {"blockCommentClose", &RegexBank::blockCommentClose},
        {"quote", &RegexBank::quote},
        {"1lineVerb", &RegexBank::oneLineVerb},
        {"1lineRaw", &RegexBank::oneLineRaw},
        {"1lineTagged", &RegexBank::oneLineTagged},
        {"fontMono", &RegexBank::fontMono},
        {"raw", &RegexBank::raw},
        {"tagged", &RegexBank::tagged},
        {"fontBold", &RegexBank::fontBold},
        {"fontItalic", &RegexBank::fontItalic},
        {"fontUnderline", &RegexBank::fontUnderline},
        {"fontStrike", &RegexBank::fontStrike},
        {"list", &RegexBank::list},
        {"numlist", &RegexBank::numlist},
        {"deflist", &RegexBank::deflist},
        {"listclose", &RegexBank::listclose},
        {"bar", &RegexBank::bar},
        {"table", &RegexBank::table},
        {"blankline", &RegexBank::blankline},
        {"comment", &RegexBank::comment},
        {"special", &RegexBank::special},
        {"title", &RegexBank::title},
        {"numtitle", &RegexBank::numtitle},
        {"img", &RegexBank::img},
        {"email", &RegexBank::email},
        {"link", &RegexBank::link},
        {"linkmark", &RegexBank::linkmark},
    };
    for (const auto& [name, member] : kKeys) {
        if (name == key)
            return &(this->*member);
    }
    return nullptr;
}

// A true answer is no match yet: 20 dashes followed by "x" pass here and fail the pattern, which
// must still be run.
bool may_be_bar(std::string_view line) {
    // Blanks among ASCII characters: every one "\s" takes (and the
    // separators 0x1C to 0x1F, which no bar character is either). A blank
    // outside ASCII is left to the pattern.
    auto blank = [](unsigned char b) {
        return b == ' ' || (b >= '\t' && b <= '\r') || (b >= 0x1c && b <= 0x1f);
    };
    std::size_t i = 0;
    while (i < line.size() && blank(static_cast<unsigned char>(line[i])))
        ++i;
    if (i < line.size() && static_cast<unsigned char>(line[i]) >= 0x80)
        return true;
    // The three characters may be mixed, as in the pattern's class. Two blanks and 22 dashes give
    // i = 2 and run = 22; an empty or blank line gives 0.
    std::size_t run = 0;
    while (i + run < line.size() &&
           (line[i + run] == '_' || line[i + run] == '=' || line[i + run] == '-'))
        ++run;
    return run >= 20;
}

// The language makes the first call build the bank once even when threads race for it; afterwards
// it is only read.
const RegexBank& getRegexes() {
    static const RegexBank bank;
    return bank;
}

}  // namespace dayleaf::quillmark
