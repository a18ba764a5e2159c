#include "quillmark/filter_gate.h"

#include <cstring>
#include <string>

#include "util/byte_set.h"

#ifdef DAYLEAF_AVX2_SEARCH
#include <immintrin.h>
#endif

namespace dayleaf::quillmark {

namespace {

// How often a byte turns up in journal text and in the HTML and LaTeX made of
// it, roughly, per mille. Capitals are rare (the markers the filters look for
// are written in capitals), non-ASCII bytes are counted rare as well.
int frequency(unsigned char c) {
    static constexpr std::string_view kLetters = "etaoinshrdlcumwfgypbvkjxqz";
    static constexpr int kLetterFrequency[] = {90, 65, 60, 60, 55, 55, 50, 40, 45, 30, 30, 22, 22,
                                               20, 15, 18, 16, 14, 15, 12, 8,  6,  1,  1,  1,  1};
    if (c == ' ')
        return 150;
    if (c >= 'a' && c <= 'z')
        return kLetterFrequency[kLetters.find(static_cast<char>(c))];
    switch (c) {
        case '.':
        case ',':
            return 10;
        case '<':
        case '>':
        case 'E':  // the capital the markers filters look for are fullest of
            return 8;
        case '/':
        case '\\':
        case '{':
        case '}':
        case 0xC3:  // the first byte of most accented Latin letters
            return 5;
        case '"':
        case '=':
        case '-':
        case '\'':
        case '\n':
            return 3;
        default:
            return c >= 'A' && c <= 'Z' ? 2 : 1;
    }
}

}  // namespace

FilterGate::FilterGate(const FilterList& filters) {
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i < 64 ? i : 63);
        const Filter& f = filters[i];
        if (i >= 64 || (f.apply ? f.required.empty() : !f.regex)) {
            always_ |= i >= 64 ? (std::uint64_t{1} << 63) : bit;
            continue;
        }
        // The texts every match holds: what a filter in code names, the whole
        // pattern when it is plain text, else the pattern's literal beginning
        // and inner run.
        std::vector<std::string_view> literals;
        if (f.apply) {
            literals.emplace_back(f.required);
        } else if (f.literal) {
            literals.emplace_back(f.pattern);
        } else {
            literals.push_back(f.regex->required_prefix());
            literals.push_back(f.regex->required_inner());
        }
        Key best;
        long best_cost = -1;
        // A key another filter has already costs nothing more: it is
        // preferred unless it is far more common.
        auto consider = [&](Key key, long cost) {
            for (const Key& k : keys_) {
                if (k.first == key.first && k.second == key.second && k.pair == key.pair)
                    cost /= 4;
            }
            if (best_cost < 0 || cost < best_cost) {
                best = key;
                best_cost = cost;
            }
        };
        for (std::string_view text : literals) {
            for (std::size_t j = 0; j + 1 < text.size(); ++j) {
                const auto a = static_cast<unsigned char>(text[j]);
                const auto b = static_cast<unsigned char>(text[j + 1]);
                // Closing tags and LaTeX commands are everywhere in the
                // finished lines, and every heading closes with "</h".
                const long markup =
                    (a == '<' && b == '/') || (a == '/' && b == 'h') || a == '\\' ? 20 : 1;
                consider(Key{a, b, true, 0}, 4L * markup * frequency(a) * frequency(b));
            }
        }
        if (best_cost < 0) {
            // No literal of two bytes: one byte every match holds.
            if (f.regex) {
                const AsciiSet& bytes = f.regex->required_bytes();
                for (unsigned c = 1; c < 128; ++c) {
                    if (bytes.bits[c >> 6] >> (c & 63) & 1) {
                        const auto a = static_cast<unsigned char>(c);
                        consider(Key{a, 0, false, 0}, 4L * 150 * frequency(a));
                    }
                }
            }
            for (std::string_view text : literals) {
                if (text.size() == 1) {
                    const auto a = static_cast<unsigned char>(text[0]);
                    consider(Key{a, 0, false, 0}, 4L * 150 * frequency(a));
                }
            }
        }
        if (best_cost < 0) {
            always_ |= bit;
            continue;
        }
        bool shared = false;
        for (Key& k : keys_) {
            if (k.first == best.first && k.second == best.second && k.pair == best.pair) {
                k.filters |= bit;
                shared = true;
            }
        }
        if (shared)
            continue;
        best.filters = bit;
        keys_.push_back(best);
    }
    // Keys share the eight buckets of the tables in turn.
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        const Key& key = keys_[k];
        const auto bucket = static_cast<std::uint8_t>(1u << (k % 8));
        lo1_[key.first & 15] |= bucket;
        hi1_[key.first >> 4] |= bucket;
        first_[key.first] |= bucket;
        if (key.pair) {
            lo2_[key.second & 15] |= bucket;
            hi2_[key.second >> 4] |= bucket;
            second_[key.second] |= bucket;
        } else {
            for (std::size_t j = 0; j < 16; ++j) {
                lo2_[j] |= bucket;
                hi2_[j] |= bucket;
            }
            for (std::uint8_t& m : second_)
                m |= bucket;
            last_ |= bucket;
        }
    }
}

std::uint64_t FilterGate::resolve(const unsigned char* data, std::size_t size, std::size_t at,
                                  std::uint8_t buckets) const {
    std::uint64_t found = 0;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        const Key& key = keys_[k];
        if ((buckets >> (k % 8) & 1) && data[at] == key.first &&
            (!key.pair || (at + 1 < size && data[at + 1] == key.second)))
            found |= key.filters;
    }
    return found;
}

std::uint8_t FilterGate::wanted_buckets(std::uint64_t found) const {
    std::uint8_t wanted = 0;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        if (keys_[k].filters & ~found)
            wanted |= static_cast<std::uint8_t>(1u << (k % 8));
    }
    return wanted;
}

std::size_t FilterGate::find_plain(const unsigned char* data, std::size_t size,
                                   std::size_t from) const {
    for (std::size_t i = from; i < size; ++i) {
        const std::uint8_t buckets =
            first_[data[i]] & (i + 1 < size ? second_[data[i + 1]] : last_);
        if (buckets && resolve(data, size, i, buckets))
            return i;
    }
    return std::string_view::npos;
}

std::uint64_t FilterGate::scan_plain(const unsigned char* data, std::size_t size,
                                     std::size_t from) const {
    std::uint64_t found = 0;
    for (std::size_t i = from; i < size; ++i) {
        const std::uint8_t buckets =
            first_[data[i]] & (i + 1 < size ? second_[data[i + 1]] : last_);
        if (buckets)
            found |= resolve(data, size, i, buckets);
    }
    return found;
}

#ifdef DAYLEAF_AVX2_SEARCH

namespace {

// The tables of scan_avx2, in both halves of a register (a shuffle looks up
// within each half).
struct Avx2Tables {
    __m256i lo1, hi1, lo2, hi2;
};

__attribute__((target("avx2"))) __m256i table16(const std::uint8_t (&t)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

// The buckets of the 32 positions from `at` (the byte after them is read).
__attribute__((target("avx2"))) inline __m256i buckets_at(const unsigned char* at,
                                                          const Avx2Tables& t) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    __m256i m = _mm256_and_si256(
        _mm256_shuffle_epi8(t.lo1, _mm256_and_si256(here, nibble)),
        _mm256_shuffle_epi8(t.hi1, _mm256_and_si256(_mm256_srli_epi16(here, 4), nibble)));
    m = _mm256_and_si256(m, _mm256_shuffle_epi8(t.lo2, _mm256_and_si256(next, nibble)));
    return _mm256_and_si256(
        m, _mm256_shuffle_epi8(t.hi2, _mm256_and_si256(_mm256_srli_epi16(next, 4), nibble)));
}

}  // namespace

// 32 bytes at a time: each byte's two halves pick its buckets from a table of
// 16 (one instruction for 32 bytes), once for the byte and once for the
// byte after it; a bucket left in all four holds a key there.
__attribute__((target("avx2"))) std::uint64_t FilterGate::scan_avx2(const unsigned char* data,
                                                                    std::size_t size) const {
    const Avx2Tables tables{table16(lo1_), table16(hi1_), table16(lo2_), table16(hi2_)};
    std::uint64_t found = 0;
    if (size <= 32) {
        // A short line is read as one block, from a copy with room after it.
        alignas(32) unsigned char copy[64] = {};
        std::memcpy(copy, data, size);
        const __m256i m = buckets_at(copy, tables);
        if (_mm256_testz_si256(m, m))
            return 0;
        alignas(32) std::uint8_t buckets[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(buckets), m);
        for (std::size_t j = 0; j < size; ++j) {
            if (buckets[j])
                found |= resolve(data, size, j, buckets[j]);
        }
        return found;
    }
    // The last block ends with the line's last pair (it may overlap the one
    // before it; a key found twice is found); the last byte is read alone.
    // Once a bucket's keys have found all their filters, the bucket is no
    // longer looked for: a long line of links made by one tag finds that
    // tag's key once, not at every link.
    std::uint8_t wanted = wanted_buckets(0);
    __m256i want = _mm256_set1_epi8(static_cast<char>(wanted));
    const std::size_t last = size - 33;
    for (std::size_t i = 0;; i += 32) {
        if (i > last)
            i = last;
        const __m256i m = _mm256_and_si256(buckets_at(data + i, tables), want);
        if (!_mm256_testz_si256(m, m)) {
            alignas(32) std::uint8_t buckets[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(buckets), m);
            for (std::size_t j = 0; j < 32; ++j) {
                if (buckets[j])
                    found |= resolve(data, size, i + j, buckets[j]);
            }
            const std::uint8_t now = wanted_buckets(found);
            if (now == 0)
                return found;
            if (now != wanted) {
                wanted = now;
                want = _mm256_set1_epi8(static_cast<char>(wanted));
            }
        }
        if (i == last)
            break;
    }
    return found | scan_plain(data, size, size - 1);
}

// The same 32 bytes at a time, up to the first key found; the last bytes,
// which a whole block would read past, one by one.
__attribute__((target("avx2"))) std::size_t FilterGate::find_avx2(const unsigned char* data,
                                                                  std::size_t size,
                                                                  std::size_t from) const {
    const Avx2Tables tables{table16(lo1_), table16(hi1_), table16(lo2_), table16(hi2_)};
    std::size_t i = from;
    for (; i + 33 <= size; i += 32) {
        const __m256i m = buckets_at(data + i, tables);
        if (_mm256_testz_si256(m, m))
            continue;
        alignas(32) std::uint8_t buckets[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(buckets), m);
        for (std::size_t j = 0; j < 32; ++j) {
            if (buckets[j] && resolve(data, size, i + j, buckets[j]))
                return i + j;
        }
    }
    return find_plain(data, size, i);
}

#endif

std::size_t FilterGate::find(std::string_view text, std::size_t from) const {
    if (keys_.empty())
        return std::string_view::npos;
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
#ifdef DAYLEAF_AVX2_SEARCH
    if (cpu_has_avx2())
        return find_avx2(data, text.size(), from);
#endif
    return find_plain(data, text.size(), from);
}

std::uint64_t FilterGate::candidates(std::string_view line) const {
    if (keys_.empty())
        return always_;
    const auto* data = reinterpret_cast<const unsigned char*>(line.data());
#ifdef DAYLEAF_AVX2_SEARCH
    if (cpu_has_avx2())
        return always_ | scan_avx2(data, line.size());
#endif
    return always_ | scan_plain(data, line.size(), 0);
}

}  // namespace dayleaf::quillmark
