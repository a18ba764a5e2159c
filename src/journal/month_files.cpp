#include "journal/month_files.h"

#include <yaml.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "journal/yaml_writer.h"
#include "util/byte_set.h"
#include "util/log.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

constexpr std::string_view kStrTag = "tag:yaml.org,2002:str";
constexpr std::string_view kIntTag = "tag:yaml.org,2002:int";
constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";
constexpr std::string_view kMapTag = "tag:yaml.org,2002:map";

// ---------------------------------------------------------------- resolving

bool is_plain_null(std::string_view s) {
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

// A YAML 1.1 integer: binary, octal, decimal, hexadecimal or base 60, with
// optional sign and underscores. nullopt when the text is no integer or does
// not fit.
std::optional<long long> resolve_int(std::string_view s) {
    static const Regex kInt(
        R"([-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(?:0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|)"
        R"([-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+)");
    if (!kInt.fullmatch(s))
        return std::nullopt;
    std::string digits;
    for (char c : s) {
        if (c != '_')
            digits.push_back(c);
    }
    bool negative = false;
    std::string_view v = digits;
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    constexpr long long kLimit = std::numeric_limits<long long>::max() / 64;
    long long value = 0;
    auto accumulate = [&](std::string_view part, int base) -> bool {
        long long n = 0;
        for (char c : part) {
            int d = c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0';
            if (n > kLimit)
                return false;
            n = n * base + d;
        }
        value = n;
        return true;
    };
    bool ok;
    if (v.find(':') != std::string_view::npos) {
        long long total = 0;
        ok = true;
        for (const std::string& part : unicode::split(v, ":")) {
            if (!accumulate(part, 10) || total > kLimit) {
                ok = false;
                break;
            }
            total = total * 60 + value;
        }
        value = total;
    } else if (v.starts_with("0b")) {
        ok = accumulate(v.substr(2), 2);
    } else if (v.starts_with("0x")) {
        ok = accumulate(v.substr(2), 16);
    } else if (v.size() > 1 && v[0] == '0') {
        ok = accumulate(v.substr(1), 8);
    } else {
        ok = accumulate(v, 10);
    }
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

// ---------------------------------------------------------------- reading

// Ends the schema walk: well-formed YAML whose content is no month.
struct ContentProblem {
    std::string message;
    int line = 0;  // 0: the line of the event being read
};

class EventReader {
  public:
    EventReader(std::string_view data, const std::string& name) : data_(data), name_(name) {
        yaml_parser_initialize(&parser_);
        yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(data.data()),
                                     data.size());
    }
    ~EventReader() {
        if (has_event_)
            yaml_event_delete(&event_);
        yaml_parser_delete(&parser_);
    }
    EventReader(const EventReader&) = delete;
    EventReader& operator=(const EventReader&) = delete;

    const yaml_event_t& next() {
        if (has_event_)
            yaml_event_delete(&event_);
        has_event_ = false;
        // After an error the parser hands out empty events; report the error again.
        if (parser_.error != YAML_NO_ERROR || !yaml_parser_parse(&parser_, &event_))
            fail();
        has_event_ = true;
        line_ = static_cast<int>(event_.start_mark.line) + 1;
        return event_;
    }

    // The line where the event last read begins, counted from 1.
    int line() const { return line_; }

    // Reads the rest of the stream, so that a syntax error after a content
    // problem is reported as what it is.
    void drain() {
        while (true) {
            yaml_event_type_t type = next().type;
            if (type == YAML_STREAM_END_EVENT || type == YAML_NO_EVENT)
                return;
        }
    }

    [[noreturn]] void syntax_error(const std::string& message) {
        throw MonthFileSyntaxError(message + "\n" + mark(parser_.mark), name_,
                                   static_cast<int>(parser_.mark.line) + 1,
                                   message.substr(0, message.find('\n')));
    }

  private:
    std::string mark(const yaml_mark_t& m) const {
        return "  in \"" + name_ + "\", line " + std::to_string(m.line + 1) + ", column " +
               std::to_string(m.column + 1);
    }

    [[noreturn]] void fail() {
        std::string problem = parser_.problem ? parser_.problem : "unknown error";
        if (parser_.error == YAML_READER_ERROR) {
            // Bytes that are no UTF-8, or characters YAML does not allow.
            std::size_t offset = std::min(parser_.problem_offset, data_.size());
            int line =
                1 + static_cast<int>(std::count(data_.begin(), data_.begin() + offset, '\n'));
            throw ContentProblem{problem + " (byte " + std::to_string(parser_.problem_offset) + ")",
                                 line};
        }
        if (parser_.error == YAML_MEMORY_ERROR)
            throw MonthFileReadError("out of memory", name_);
        std::string message;
        if (parser_.context) {
            message += parser_.context;
            message += "\n" + mark(parser_.context_mark) + "\n";
        }
        message += problem + "\n" + mark(parser_.problem_mark);
        std::string reason = problem;
        if (parser_.context)
            reason += std::string(" (") + parser_.context + ")";
        throw MonthFileSyntaxError(message, name_, static_cast<int>(parser_.problem_mark.line) + 1,
                                   reason);
    }

    std::string_view data_;
    std::string name_;
    int line_ = 0;
    yaml_parser_t parser_{};
    yaml_event_t event_{};
    bool has_event_ = false;
};

std::string_view scalar_value(const yaml_event_t& e) {
    return {reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length};
}

std::string_view tag_of(const yaml_event_t& e) {
    const yaml_char_t* tag = nullptr;
    if (e.type == YAML_SCALAR_EVENT)
        tag = e.data.scalar.tag;
    if (e.type == YAML_MAPPING_START_EVENT)
        tag = e.data.mapping_start.tag;
    if (e.type == YAML_SEQUENCE_START_EVENT)
        tag = e.data.sequence_start.tag;
    return tag ? std::string_view(reinterpret_cast<const char*>(tag)) : std::string_view();
}

// What a scalar event stands for in the journal's data: null or a string (an
// integer where a day number is expected). No other tags are honoured.
bool is_null(const yaml_event_t& e) {
    std::string_view tag = tag_of(e);
    if (tag == kNullTag)
        return true;
    if (!tag.empty()) {
        if (tag != "!" && tag != kStrTag && tag != kIntTag) {
            throw ContentProblem{"unsupported tag " + std::string(tag)};
        }
        return false;
    }
    return e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE && is_plain_null(scalar_value(e));
}

void expect_no_alias(const yaml_event_t& e) {
    if (e.type == YAML_ALIAS_EVENT)
        throw ContentProblem{"aliases are not supported"};
    if (e.type == YAML_SEQUENCE_START_EVENT)
        throw ContentProblem{"unexpected list"};
    if (e.type == YAML_MAPPING_START_EVENT) {
        std::string_view tag = tag_of(e);
        if (!tag.empty() && tag != kMapTag && tag != "!") {
            throw ContentProblem{"unsupported tag " + std::string(tag)};
        }
    }
}

std::string string_scalar(const yaml_event_t& e, const char* what) {
    expect_no_alias(e);
    if (e.type != YAML_SCALAR_EVENT)
        throw ContentProblem{std::string(what) + " is no text"};
    if (is_null(e))
        throw ContentProblem{std::string(what) + " is null"};
    return std::string(scalar_value(e));
}

// Finds a repeated key of a mapping without quadratic time for long ones.
class KeyIndex {
  public:
    // The index of `key`, or npos after recording it at `position`.
    std::size_t find_or_add(const std::string& key, std::size_t position,
                            const std::vector<std::string>& keys) {
        if (keys.size() < 16 && index_.empty()) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i] == key)
                    return i;
            }
            return std::string::npos;
        }
        if (index_.empty()) {
            for (std::size_t i = 0; i < keys.size(); ++i)
                index_.emplace(keys[i], i);
        }
        auto [it, added] = index_.emplace(key, position);
        return added ? std::string::npos : it->second;
    }

  private:
    std::unordered_map<std::string, std::size_t> index_;
};

std::vector<std::string> parse_entries(EventReader& reader) {
    std::vector<std::string> entries;
    KeyIndex index;
    while (true) {
        const yaml_event_t& key = reader.next();
        if (key.type == YAML_MAPPING_END_EVENT)
            return entries;
        std::string entry = string_scalar(key, "an entry");
        const yaml_event_t& value = reader.next();
        expect_no_alias(value);
        if (value.type != YAML_SCALAR_EVENT || !is_null(value)) {
            throw ContentProblem{"the entry '" + entry + "' holds a value"};
        }
        if (index.find_or_add(entry, entries.size(), entries) == std::string::npos) {
            entries.push_back(std::move(entry));
        }
    }
}

DayContent parse_day(EventReader& reader, int day_number) {
    DayContent day;
    std::vector<std::string> names;
    std::vector<DayContent::Entries> values;
    KeyIndex index;
    bool has_keys = false;
    bool has_text = false;
    while (true) {
        const yaml_event_t& key = reader.next();
        if (key.type == YAML_MAPPING_END_EVENT)
            break;
        has_keys = true;
        std::string name = string_scalar(key, "a category name");
        // A key given twice is refused rather than read as "the last wins":
        // the first copy would silently go at the next save.
        bool is_text = name == "text";
        if (is_text ? has_text
                    : index.find_or_add(name, names.size(), names) != std::string::npos) {
            throw ContentProblem{"day " + std::to_string(day_number) + " holds the key '" + name +
                                 "' twice"};
        }
        const yaml_event_t& value = reader.next();
        expect_no_alias(value);
        if (is_text) {
            if (value.type != YAML_SCALAR_EVENT)
                throw ContentProblem{"a day's text is no text"};
            day.text = is_null(value) ? std::string() : std::string(scalar_value(value));
            has_text = true;
            continue;
        }
        DayContent::Entries entries;
        if (value.type == YAML_MAPPING_START_EVENT) {
            entries = parse_entries(reader);
        } else if (!is_null(value)) {
            throw ContentProblem{"the category '" + name + "' holds a text"};
        }
        names.push_back(std::move(name));
        values.push_back(std::move(entries));
    }
    if (has_keys && !has_text) {
        throw ContentProblem{"day " + std::to_string(day_number) + " has no text"};
    }
    day.categories.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        day.categories.emplace_back(std::move(names[i]), std::move(values[i]));
    }
    return day;
}

MonthContent parse_month(EventReader& reader, int year, int month) {
    MonthContent content;
    while (true) {
        const yaml_event_t& key = reader.next();
        if (key.type == YAML_MAPPING_END_EVENT)
            return content;
        expect_no_alias(key);
        std::optional<long long> number;
        if (key.type == YAML_SCALAR_EVENT) {
            std::string_view tag = tag_of(key);
            bool may_be_int =
                tag.empty() ? key.data.scalar.style == YAML_PLAIN_SCALAR_STYLE : tag == kIntTag;
            if (may_be_int)
                number = resolve_int(scalar_value(key));
        }
        if (!number)
            throw ContentProblem{"a day number is expected as key"};
        if (*number < 1 || *number > 31 ||
            !Date::is_valid(year, month, static_cast<int>(*number))) {
            throw ContentProblem{"the day " + format_year_and_month(year, month) + "-" +
                                 std::to_string(*number) + " does not exist"};
        }
        int day_number = static_cast<int>(*number);
        if (content.count(day_number) != 0)
            throw ContentProblem{"day " + std::to_string(day_number) + " is given twice"};
        const yaml_event_t& value = reader.next();
        expect_no_alias(value);
        if (value.type == YAML_MAPPING_START_EVENT) {
            content[day_number] = parse_day(reader, day_number);
        } else if (is_null(value)) {
            content[day_number] = DayContent{};
        } else {
            throw ContentProblem{"day " + std::to_string(day_number) + " holds no day map"};
        }
    }
}

MonthContent parse_stream(EventReader& reader, int year, int month) {
    if (reader.next().type != YAML_STREAM_START_EVENT)
        reader.syntax_error("no stream");
    const yaml_event_t* e = &reader.next();
    if (e->type == YAML_STREAM_END_EVENT)
        return {};
    MonthContent content;
    const yaml_event_t& root = reader.next();
    expect_no_alias(root);
    if (root.type == YAML_MAPPING_START_EVENT) {
        content = parse_month(reader, year, month);
    } else if (!is_null(root)) {
        throw ContentProblem{"the top level is no mapping of day numbers to days"};
    }
    reader.next();  // document end
    e = &reader.next();
    if (e->type != YAML_STREAM_END_EVENT) {
        reader.syntax_error("expected a single document in the stream\nbut found another document");
    }
    return content;
}

// ---------------------------------------------------------------- writing

class Emitter {
  public:
    Emitter() {
        yaml_emitter_initialize(&emitter_);
        yaml_emitter_set_output(&emitter_, &Emitter::write, &out_);
        yaml_emitter_set_unicode(&emitter_, 1);
        yaml_emitter_set_break(&emitter_, YAML_LN_BREAK);
    }
    ~Emitter() { yaml_emitter_delete(&emitter_); }
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    void stream_start() {
        yaml_event_t e;
        yaml_stream_start_event_initialize(&e, YAML_UTF8_ENCODING);
        emit(e, true);
    }
    void stream_end() {
        yaml_event_t e;
        yaml_stream_end_event_initialize(&e);
        emit(e, true);
    }
    void document_start() {
        yaml_event_t e;
        emit(e, yaml_document_start_event_initialize(&e, nullptr, nullptr, nullptr, 1));
    }
    void document_end() {
        yaml_event_t e;
        emit(e, yaml_document_end_event_initialize(&e, 1));
    }
    void mapping_start() {
        yaml_event_t e;
        emit(e, yaml_mapping_start_event_initialize(&e, nullptr, nullptr, 1,
                                                    YAML_BLOCK_MAPPING_STYLE));
    }
    void mapping_end() {
        yaml_event_t e;
        emit(e, yaml_mapping_end_event_initialize(&e));
    }
    void null_value() { scalar("null", true); }
    void integer(int n) { scalar(std::to_string(n), true); }
    // A string that reads back as the same string is written with
    // `plain_allowed` false whenever its plain form would resolve to another
    // type.
    void scalar(std::string_view value, bool plain_allowed) {
        yaml_event_t e;
        int ok = yaml_scalar_event_initialize(
            &e, nullptr, nullptr, reinterpret_cast<yaml_char_t*>(const_cast<char*>(value.data())),
            static_cast<int>(value.size()), plain_allowed ? 1 : 0, 1, YAML_ANY_SCALAR_STYLE);
        emit(e, ok);
    }

    std::string take() { return std::move(out_); }

  private:
    static int write(void* data, unsigned char* buffer, size_t size) {
        static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
        return 1;
    }

    void emit(yaml_event_t& e, int initialized) {
        // The emitter takes the event over, whether it succeeds or not.
        if (!initialized)
            throw MonthFileWriteError("a text cannot be written (no UTF-8)");
        if (!yaml_emitter_emit(&emitter_, &e)) {
            throw MonthFileWriteError(emitter_.problem ? emitter_.problem : "YAML emitter error");
        }
    }

    yaml_emitter_t emitter_{};
    std::string out_;
};

// libyaml's emitter takes every character beyond U+FFFF (emoji above all)
// for unprintable and writes it as an escape such as \U0001F600. So that the
// file shows such characters as they are, each one goes through the emitter
// as a private-use character that occurs nowhere in the month, and is put back
// in the emitter's output. The read-back of the write protocol checks the
// result like any other.
class AstralStandIns {
  public:
    explicit AstralStandIns(const MonthContent& content) {
        std::vector<char32_t> astral;
        std::unordered_map<char32_t, bool> private_used;
        auto scan = [&](std::string_view s) {
            // Only characters from U+E000 on matter; their UTF-8 begins with
            // a byte from 0xEE on.
            for (std::size_t pos = next_high(s, 0); pos < s.size(); pos = next_high(s, pos)) {
                char32_t c = unicode::next(s, pos);
                if (c >= kFirstPrivate && c <= kLastPrivate)
                    private_used[c] = true;
                if (c > 0xFFFF && !to_stand_in_.count(c)) {
                    to_stand_in_[c] = 0;
                    astral.push_back(c);
                }
            }
        };
        for (const auto& [number, day] : content) {
            scan(day.text);
            for (const auto& [name, entries] : day.categories) {
                scan(name);
                if (entries) {
                    for (const std::string& entry : *entries)
                        scan(entry);
                }
            }
        }
        char32_t next = kFirstPrivate;
        for (char32_t c : astral) {
            while (next <= kLastPrivate && private_used.count(next))
                ++next;
            if (next > kLastPrivate) {
                // No stand-ins left: the emitter's escapes read back just as well.
                to_stand_in_.clear();
                back_.clear();
                return;
            }
            to_stand_in_[c] = next;
            back_[next] = c;
            ++next;
        }
    }

    bool empty() const { return to_stand_in_.empty(); }

    // `s` with its characters beyond U+FFFF replaced; `buffer` holds the
    // result when there was something to replace.
    std::string_view hide(std::string_view s, std::string& buffer) const {
        std::size_t pos = next_astral(s, 0);
        if (pos == s.size())
            return s;
        buffer.assign(s.substr(0, pos));
        while (pos < s.size()) {
            std::size_t here = pos;
            char32_t c = unicode::next(s, pos);
            auto it = to_stand_in_.find(c);
            if (it != to_stand_in_.end()) {
                unicode::append(buffer, it->second);
            } else {
                buffer.append(s.substr(here, pos - here));
            }
            std::size_t next = next_astral(s, pos);
            buffer.append(s.substr(pos, next - pos));
            pos = next;
        }
        return buffer;
    }

    std::string restore(std::string_view emitted) const {
        std::string out;
        out.reserve(emitted.size() + emitted.size() / 8);
        std::size_t pos = 0;
        while (pos < emitted.size()) {
            std::size_t next = next_high(emitted, pos);
            out.append(emitted.substr(pos, next - pos));
            if (next == emitted.size())
                break;
            pos = next;
            char32_t c = unicode::next(emitted, pos);
            auto it = back_.find(c);
            if (it != back_.end()) {
                unicode::append(out, it->second);
            } else {
                out.append(emitted.substr(next, pos - next));
            }
        }
        return out;
    }

  private:
    static constexpr char32_t kFirstPrivate = 0xE000;
    static constexpr char32_t kLastPrivate = 0xF8FF;

    // The next lead byte of a character from U+E000 on (0xEE and up), or the end.
    static std::size_t next_high(std::string_view s, std::size_t pos) {
        while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0xEE)
            ++pos;
        return pos;
    }
    // The next lead byte of a character beyond U+FFFF, or the end.
    static std::size_t next_astral(std::string_view s, std::size_t pos) {
        while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0xF0)
            ++pos;
        return pos;
    }

    std::unordered_map<char32_t, char32_t> to_stand_in_;
    std::unordered_map<char32_t, char32_t> back_;
};

// The events of a month's document, from the root mapping to the document's
// end, for either writer: day numbers ascending, "text" and the categories by
// code point, entries by code point. `prepare` may hand a string over in
// another form (libyaml's stand-ins).
template <typename Writer, typename Prepare>
void write_month_events(const MonthContent& content, Writer& writer, Prepare prepare) {
    auto string = [&](std::string_view s) {
        std::string_view prepared = prepare(s);
        writer.scalar(prepared, !resolves_to_non_string(prepared));
    };
    writer.mapping_start();
    for (const auto& [number, day] : content) {
        writer.integer(number);
        std::vector<std::pair<std::string_view, const DayContent::Entries*>> keys;
        keys.reserve(day.categories.size() + 1);
        keys.emplace_back("text", nullptr);
        for (const auto& [name, entries] : day.categories)
            keys.emplace_back(name, &entries);
        std::sort(keys.begin(), keys.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        writer.mapping_start();
        for (const auto& [name, entries] : keys) {
            string(name);
            if (!entries) {
                string(day.text);
            } else if (!*entries) {
                writer.null_value();
            } else {
                std::vector<std::string_view> sorted((*entries)->begin(), (*entries)->end());
                std::sort(sorted.begin(), sorted.end());
                writer.mapping_start();
                for (std::string_view entry : sorted) {
                    string(entry);
                    writer.null_value();
                }
                writer.mapping_end();
            }
        }
        writer.mapping_end();
    }
    writer.mapping_end();
    writer.document_end();
}

// ---------------------------------------------------------------- protocol

std::string join_path(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

// Four digits, "-", two digits, ".txt": the .new.txt, .old.txt and conflict
// copies beside the month files never match.
const Regex& month_file_name() {
    static const Regex kMonthFile(R"(([0-9]{4})-([0-9]{2})\.txt$)");
    return kMonthFile;
}

std::string file_name(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parent_directory(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

const char* kind_name(FileKind kind) {
    switch (kind) {
        case FileKind::kRegular:
            return "a regular file";
        case FileKind::kDirectory:
            return "a directory";
        case FileKind::kLink:
            return "a symbolic link";
        case FileKind::kOther:
            break;
    }
    return "a special file (a pipe, a device or a socket)";
}

// Where a month file really is. A month file that is a symbolic link is how
// some people keep a journal elsewhere, so it is read and written through:
// the whole protocol then runs in the target's directory and the link stays a
// link. Only a link to a file that itself has a month file's name is
// followed; one to anything else (a file in the home directory, a device) is
// no month file and is refused.
struct MonthLocation {
    std::string directory;
    std::string key;
    std::string path;
    std::optional<FileInfo> info;  // what is there now; nullopt: nothing yet
};

MonthLocation locate_month_file(const std::string& directory, const std::string& key, Disk& disk) {
    MonthLocation at{directory, key, join_path(directory, key + ".txt"), std::nullopt};
    at.info = disk.stat(at.path);
    if (at.info && at.info->kind == FileKind::kLink) {
        std::string target = disk.resolve(at.path);
        std::string name = file_name(target);
        if (!month_file_name().fullmatch(name)) {
            throw DiskError(
                EINVAL, at.path,
                "A symbolic link to " + target + ", which is no month file, not followed");
        }
        at = {parent_directory(target), name.substr(0, name.size() - 4), target, disk.stat(target)};
    }
    if (at.info && at.info->kind != FileKind::kRegular) {
        throw DiskError(at.info->kind == FileKind::kDirectory ? EISDIR : EINVAL, at.path,
                        std::string("Not a regular file but ") + kind_name(at.info->kind));
    }
    return at;
}

// Makes way for a file the protocol creates: a leftover regular file from an
// earlier, interrupted save is removed; anything else at the name (a link
// someone placed there, a pipe, a directory) is left alone and ends the save.
void clear_scratch_name(const std::string& path, Disk& disk) {
    std::optional<FileInfo> info = disk.stat(path);
    if (!info)
        return;
    if (info->kind != FileKind::kRegular) {
        throw DiskError(EEXIST, path,
                        std::string("Not a regular file but ") + kind_name(info->kind) +
                            ", in the way of saving and left alone");
    }
    log::debug("Removing the leftover " + path);
    disk.remove(path);
}

std::unique_ptr<Month> load_month_file(const JournalFile& file, Disk& disk) {
    log::debug("Loading file \"" + file.path + "\"");
    std::string data;
    FileInfo info;
    try {
        // The time is taken before the text: should the file change in
        // between, the next save keeps a conflict copy rather than overwrite
        // the change.
        MonthLocation at =
            locate_month_file(parent_directory(file.path), file_name(file.path).substr(0, 7), disk);
        if (!at.info)
            throw DiskError(ENOENT, at.path);
        data = disk.read_file(at.path, &info);
    } catch (const DiskError& e) {
        log::error("Error: The file " + file.path + " could not be read");
        throw MonthFileReadError(e.what(), file.path, 0, e.reason());
    }
    double mtime = info.mtime;
    try {
        MonthContent content = parse_month_content(data, file.year, file.month, file.path);
        auto loaded = std::make_unique<Month>(file.year, file.month, std::move(content), mtime);
        loaded->set_file_identity(info.identity);
        return loaded;
    } catch (const MonthFileSyntaxError& e) {
        log::error("Error in file " + file.path + ":\n" + e.what());
        throw;
    } catch (const MonthFileContentError& e) {
        log::error("An error occurred while reading " + file.path + ":\n" + e.what());
        throw;
    }
}

}  // namespace

bool resolves_to_non_string(std::string_view s) {
    if (s.empty())
        return true;
    // Only these first characters can begin a non-string plain scalar.
    static constexpr std::string_view kFirst = "0123456789+-.~<=yYnNtTfFoO";
    if (kFirst.find(s[0]) == std::string_view::npos)
        return false;
    if (is_plain_null(s) || s == "<<" || s == "=")
        return true;
    if (s.size() <= 5) {
        std::string lowered;
        for (char c : s)
            lowered.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        for (std::string_view word : {"y", "n", "yes", "no", "on", "off", "true", "false"}) {
            if (lowered == word)
                return true;
        }
    }
    // The patterns below take digits, signs, separators and a few letters
    // only: a text with any other byte (a day text with a word in it) is a
    // string without asking them.
    static constexpr AsciiByteSet kPatternBytes("0123456789+-._: \tabcdefABCDEFxXoOiInNtTzZ");
    for (char c : s) {
        if (!kPatternBytes.contains(c))
            return false;
    }
    // Integers and floats of YAML 1.1 (with underscores, base 60, ".inf")
    // and of the YAML 1.2 core schema ("0o17", "1e5"), and timestamps.
    static const Regex kNumber(
        R"([-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(?:0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|)"
        R"([-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+|)"
        R"([-+]?0o[0-7]+|)"
        R"([-+]?(?:[0-9][0-9_]*)?\.[0-9_.]*(?:[eE][-+]?[0-9]+)?|)"
        R"([-+]?[0-9][0-9_]*(?:\.[0-9_]*)?[eE][-+]?[0-9]+|)"
        R"([-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\.[0-9_]*|)"
        R"([-+]?\.(?:inf|Inf|INF)|\.(?:nan|NaN|NAN))");
    static const Regex kTimestamp(R"([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]|)"
                                  R"([0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?)"
                                  R"((?:[Tt]|[ \t]+)[0-9][0-9]?:[0-9][0-9]:[0-9][0-9](?:\.[0-9]*)?)"
                                  R"((?:[ \t]*(?:Z|[-+][0-9][0-9]?(?::[0-9][0-9])?))?)");
    return kNumber.fullmatch(s) || kTimestamp.fullmatch(s);
}

std::string format_mtime(double mtime) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, mtime, std::chars_format::fixed);
    std::string out(buf, ec == std::errc() ? end : buf);
    if (out.find('.') == std::string::npos)
        out += ".0";
    return out;
}

std::string emit_month_content(const MonthContent& content) {
    // The direct writer gives the same bytes as libyaml's emitter below, at
    // a fraction of the cost; it leaves the rare month it cannot be sure of
    // to libyaml.
    YamlWriter direct;
    write_month_events(content, direct, [](std::string_view s) { return s; });
    if (!direct.failed())
        return direct.take();
    return emit_month_content_with_libyaml(content);
}

std::string emit_month_content_with_libyaml(const MonthContent& content) {
    AstralStandIns stand_ins(content);
    Emitter emitter;
    std::string buffer;
    emitter.stream_start();
    emitter.document_start();
    write_month_events(content, emitter, [&](std::string_view s) {
        return stand_ins.empty() ? s : stand_ins.hide(s, buffer);
    });
    emitter.stream_end();
    return stand_ins.empty() ? emitter.take() : stand_ins.restore(emitter.take());
}

MonthContent parse_month_content(std::string_view data, int year, int month,
                                 const std::string& name) {
    EventReader reader(data, name);
    try {
        return parse_stream(reader, year, month);
    } catch (const ContentProblem& problem) {
        int line = problem.line > 0 ? problem.line : reader.line();
        try {
            reader.drain();
        } catch (const ContentProblem&) {
        }
        throw MonthFileContentError(problem.message, name, line);
    }
}

std::unique_ptr<Month> read_month_file(const JournalFile& file, Disk& disk) {
    return load_month_file(file, disk);
}

bool changed_on_disk(const Month& month, const FileInfo& on_disk) {
    if (on_disk.mtime != month.mtime())
        return true;
    return month.file_identity() && *month.file_identity() != on_disk.identity;
}

std::vector<JournalFile> get_journal_files(const std::string& directory, Disk& disk) {
    std::vector<std::string> names = disk.list_directory(directory);
    std::sort(names.begin(), names.end());
    std::vector<JournalFile> files;
    for (const std::string& name : names) {
        std::optional<Match> m = month_file_name().match(name);
        int year = 0;
        int month = 0;
        if (m) {
            year = std::stoi(m->str(1));
            month = std::stoi(m->str(2));
        }
        if (!m || !Date::is_valid(year, month, 1)) {
            log::debug(name + " is not a valid month filename");
            continue;
        }
        files.push_back({join_path(directory, name), year, month});
    }
    return files;
}

MonthMap load_all_months_from_disk(const std::string& directory, Disk& disk) {
    log::debug("Starting to load files in dir \"" + directory + "\"");
    MonthMap months;
    for (const JournalFile& file : get_journal_files(directory, disk)) {
        std::unique_ptr<Month> month = load_month_file(file, disk);
        months[month->key()] = std::move(month);
    }
    log::debug("Finished loading files in dir \"" + directory + "\"");
    return months;
}

bool write_month(Month& month, const std::string& directory, Disk& disk,
                 std::vector<ConflictCopy>* conflicts) {
    MonthContent content = month.content();
    const MonthLocation at = locate_month_file(directory, month.key(), disk);
    if (content.empty() && !at.info)
        return false;

    const std::string& path = at.path;
    const std::string new_path = join_path(at.directory, at.key + ".new.txt");
    const std::string old_path = join_path(at.directory, at.key + ".old.txt");

    // The files this attempt creates. Should it fail (a full disk above
    // all), they go again: a partial new file or copy would only keep the
    // disk full, and the month file is untouched until the rename.
    std::vector<std::string> created;
    std::optional<std::string> conflict_path;
    auto create = [&](const std::string& name, auto&& make) {
        try {
            make();
        } catch (const DiskError& e) {
            // Whatever was at the name already is not ours to remove.
            if (e.code() != EEXIST)
                created.push_back(name);
            throw;
        }
        created.push_back(name);
    };
    auto remove_created = [&] {
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            try {
                disk.remove(*it);
            } catch (const DiskError&) {
            }
        }
    };

    try {
        // Every file the protocol writes is created afresh, never opened
        // where it stands: a name that holds a link writes nothing through it.
        clear_scratch_name(new_path, disk);
        create(new_path, [&] { disk.create_file(new_path, emit_month_content(content)); });

        // Read the file back from the disk: what is compared is what a later
        // start will load. A file that does not even parse is a failed write
        // like any other mismatch.
        bool same = false;
        try {
            same = parse_month_content(disk.read_file(new_path), month.year_number(),
                                       month.month_number(), new_path) == content;
        } catch (const std::exception&) {
            same = false;
        }
        if (!same)
            throw MonthFileWriteError("writing month file to disk failed");

        if (std::optional<FileInfo> existing = disk.stat(path)) {
            if (changed_on_disk(month, *existing)) {
                conflict_path = join_path(at.directory, at.key + ".CONFLICT_BACKUP" +
                                                            format_mtime(existing->mtime) + ".txt");
                log::debug("Last edit time of " + path +
                           " conflicts with edit time at file load\n" + "--> Backing up to " +
                           *conflict_path);
                clear_scratch_name(*conflict_path, disk);
                create(*conflict_path, [&] { disk.copy_file(path, *conflict_path, true); });
            }
            // The previous month file under a second name while it is
            // replaced. A second name costs no copy of the data; where the
            // file system has no such names, a copy serves. It need not reach
            // the disk: the month file is replaced in one step.
            clear_scratch_name(old_path, disk);
            create(old_path, [&] {
                try {
                    disk.link_file(path, old_path);
                } catch (const DiskError& e) {
                    if (e.code() != EPERM && e.code() != EOPNOTSUPP && e.code() != EMLINK)
                        throw;
                    disk.copy_file(path, old_path, false);
                }
            });
        }

        // The new file's data reached the disk in create_file. A conflict
        // copy (someone else's version) must be on the disk under its name
        // before the file it copies is replaced.
        if (conflict_path)
            disk.sync_directory(at.directory);
        // The month file is replaced in one step: a crash from here on leaves
        // the old file or the new one. The new file already has mode 0600.
        disk.rename(new_path, path);
    } catch (...) {
        remove_created();
        throw;
    }

    // Only the second name of the previous file is left to remove; the new
    // file and a conflict copy stay.
    created.erase(std::remove(created.begin(), created.end(), new_path), created.end());
    if (conflict_path)
        created.erase(std::remove(created.begin(), created.end(), *conflict_path), created.end());

    std::optional<FileInfo> written = disk.stat(path);
    // The file is this program's own from now on, even should the flush below
    // fail: a later save then writes it again without taking it for someone
    // else's.
    month.set_mtime(written ? written->mtime : 0);
    month.set_file_identity(written ? std::optional(written->identity) : std::nullopt);
    // Only once the directory is flushed is the new name on the disk: the
    // save is done when it returns, not at the file system's next commit.
    // Should the flush fail, the save is reported as failed and the month
    // stays edited; the second name goes all the same.
    try {
        disk.sync_directory(at.directory);
    } catch (...) {
        remove_created();
        throw;
    }
    // The month is saved. A second name that cannot be removed is a
    // leftover, not a failure: the next save removes it.
    for (const std::string& name : created) {
        try {
            disk.remove(name);
        } catch (const DiskError& e) {
            log::warning(
                "The month is saved, but the second name of its previous version is left "
                "over: " +
                std::string(e.what()));
        }
    }

    month.set_edited(false);
    log::info("Wrote file " + path);
    if (conflict_path && conflicts)
        conflicts->push_back({month.key(), path, *conflict_path});
    return true;
}

bool save_months_to_disk(MonthMap& months, const std::string& directory, bool saveas, Disk& disk,
                         std::vector<ConflictCopy>* conflicts) {
    bool written = false;
    for (auto& [key, month] : months) {
        if (!month->edited() && !saveas)
            continue;
        if (write_month(*month, directory, disk, conflicts))
            written = true;
    }
    return written;
}

}  // namespace dayleaf
