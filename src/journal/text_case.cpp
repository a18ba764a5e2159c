#include "journal/text_case.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "util/unicode.h"

namespace dayleaf {

namespace {

constexpr std::uint64_t kHigh = 0x8080808080808080ull;

// Flips the case bit of every byte of `w` from `first` to `first` + 25. No
// byte of `w` is above 0x7F, so no sum carries into the next byte.
std::uint64_t flip_case(std::uint64_t w, char first) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    std::uint64_t from_first = w + kOnes * static_cast<std::uint64_t>(0x80 - first);
    std::uint64_t past_last = w + kOnes * static_cast<std::uint64_t>(0x80 - first - 26);
    return w ^ (((from_first & ~past_last) & kHigh) >> 2);
}

// Converts `text` into `out`, ASCII in steps of eight bytes and every other
// character through case_of. `mark` sees each character beyond ASCII.
template <typename Mark>
void convert_into(std::string& out, std::string_view text, bool upper, Mark mark) {
    const char first = upper ? 'a' : 'A';
    // Room for the text as it is; a character whose conversion is longer
    // makes more.
    out.resize(text.size());
    std::size_t o = 0;
    std::size_t index = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos + 8 <= text.size()) {
            std::uint64_t w;
            std::memcpy(&w, text.data() + pos, 8);
            if (w & kHigh)
                break;
            w = flip_case(w, first);
            std::memcpy(out.data() + o, &w, 8);
            pos += 8;
            o += 8;
            index += 8;
        }
        while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) {
            char c = text[pos++];
            out[o++] = c >= first && c <= first + 25 ? static_cast<char>(c ^ 0x20) : c;
            ++index;
        }
        if (pos < text.size()) {
            std::size_t in = pos;
            const std::string& converted = case_of(unicode::next(text, pos), upper);
            if (o + converted.size() + (text.size() - pos) > out.size()) {
                out.resize(o + converted.size() + (text.size() - pos));
            }
            mark(CaseMark{o, converted.size(), index, in, pos - in});
            std::memcpy(out.data() + o, converted.data(), converted.size());
            o += converted.size();
            ++index;
        }
    }
    out.resize(o);
}

}  // namespace

const std::string& case_of(char32_t c, bool upper) {
    // Two-byte characters (Latin, Greek, Cyrillic, ...) come from a table,
    // the rest from a map; each is looked up in the case tables once.
    struct Cache {
        std::array<std::string, 0x800> small;
        std::array<bool, 0x800> known{};
        std::unordered_map<char32_t, std::string> large;
    };
    thread_local Cache upper_cache;
    thread_local Cache lower_cache;
    Cache& cache = upper ? upper_cache : lower_cache;
    auto convert = [&] {
        std::string one = unicode::encode(c);
        return upper ? unicode::upper(one) : unicode::lower(one);
    };
    if (c < 0x800) {
        if (!cache.known[c]) {
            cache.small[c] = convert();
            cache.known[c] = true;
        }
        return cache.small[c];
    }
    auto it = cache.large.find(c);
    if (it == cache.large.end())
        it = cache.large.emplace(c, convert()).first;
    return it->second;
}

void upper_into(std::string& out, std::string_view text, std::vector<CaseMark>* marks) {
    if (marks) {
        convert_into(out, text, true, [&](const CaseMark& m) { marks->push_back(m); });
    } else {
        convert_into(out, text, true, [](const CaseMark&) {});
    }
}

void lower_into(std::string& out, std::string_view text) {
    // A capital sigma becomes final or not depending on its neighbours: the
    // whole text's lower case decides.
    if (text.find("\xCE\xA3") != std::string_view::npos) {
        out = unicode::lower(text);
        return;
    }
    convert_into(out, text, false, [](const CaseMark&) {});
}

}  // namespace dayleaf
