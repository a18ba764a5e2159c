// Unicode text helpers. Every string in Dayleaf is UTF-8; every length, position
// or count that the user sees is in code points, so the helpers here count and
// cut in code points. White space, case and line breaks follow Unicode (and the
// conventions of Python's str, which the journal format grew up with: the upper
// case of "ß" is "SS", line breaks include VT, FF, U+001C..U+001E, U+0085,
// U+2028 and U+2029).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dayleaf::unicode {

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string make_valid(std::string_view bytes);
bool is_valid(std::string_view bytes);

// Decodes the code point at byte offset `pos` and advances `pos` past it.
// Input must be valid UTF-8.
char32_t next(std::string_view s, std::size_t& pos);
void append(std::string& out, char32_t c);
std::string encode(char32_t c);
std::u32string to_u32(std::string_view s);
std::string from_u32(std::u32string_view s);

// Number of code points.
std::size_t length(std::string_view s);
// Byte offset of code point index `index` (clamped to the end).
std::size_t byte_offset(std::string_view s, std::size_t index);
// Code point index of byte offset `offset`.
std::size_t char_index(std::string_view s, std::size_t offset);
// Substring by code point positions [start, end), clamped like Python slicing
// with non-negative bounds.
std::string substr(std::string_view s, std::size_t start, std::size_t end = std::string::npos);

bool is_space(char32_t c);
bool is_line_break(char32_t c);
// Whether the text holds one of the line breaks of is_line_break (invalid
// UTF-8 is looked at as U+FFFD).
bool has_line_break(std::string_view s);
// Python's str.isalpha / isdigit / isalnum over one code point.
bool is_alpha(char32_t c);
bool is_digit(char32_t c);
bool is_alnum(char32_t c);

std::string strip(std::string_view s);
std::string lstrip(std::string_view s);
std::string rstrip(std::string_view s);
// Strips every character of `chars` (each a code point) from both ends.
std::string strip_chars(std::string_view s, std::u32string_view chars);

// Splits at runs of white space; no empty pieces.
std::vector<std::string> split_whitespace(std::string_view s);
// Splits at every occurrence of `sep` (which must not be empty); keeps empty pieces.
std::vector<std::string> split(std::string_view s, std::string_view sep);
// Splits into lines at every Unicode line break; CR LF counts as one. A final
// line break does not start an empty last line. With keepends the breaks stay.
std::vector<std::string> splitlines(std::string_view s, bool keepends = false);
std::string join(const std::vector<std::string>& parts, std::string_view sep);

std::string lower(std::string_view s);
std::string upper(std::string_view s);

bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);
// Replaces every occurrence of `from` (not empty) by `to`.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

// The printable form of a text for log lines: backslashes and control
// characters escaped (\n, \t, \r, \xNN); no quotes added.
std::string printable(std::string_view s);

}  // namespace dayleaf::unicode
