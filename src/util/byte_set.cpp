#include "util/byte_set.h"

#ifdef DAYLEAF_AVX2_SEARCH
#include <immintrin.h>
#endif

namespace dayleaf {

#ifdef DAYLEAF_AVX2_SEARCH

__attribute__((target("avx2"))) std::size_t AsciiByteSet::find_avx2(std::string_view text,
                                                                    std::size_t pos) const {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    // Each byte's low half picks its row, its high half the bit in that row
    // (none for bytes of 0x80 and above); a shuffle looks up 16 at a time in
    // each half of the register.
    const __m256i rows =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows_)));
    const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                          2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    for (; pos + 32 <= text.size(); pos += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos));
        const __m256i row = _mm256_shuffle_epi8(rows, _mm256_and_si256(x, nibble));
        const __m256i bit =
            _mm256_shuffle_epi8(bits, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble));
        const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), zero);
        const auto found = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
        if (found != 0)
            return pos + static_cast<std::size_t>(__builtin_ctz(found));
    }
    return find_plain(text, pos);
}

#endif

std::size_t AsciiByteSet::find_long(std::string_view text, std::size_t pos) const {
#ifdef DAYLEAF_AVX2_SEARCH
    if (cpu_has_avx2())
        return find_avx2(text, pos);
#endif
    return find_plain(text, pos);
}

}  // namespace dayleaf
