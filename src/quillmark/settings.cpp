// The settings map, its defaults, filters and the converter's errors.
#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "quillmark/quillmark.h"
#include "quillmark/targets.h"

namespace dayleaf::quillmark {

// A known key keeps its place and gets the new value; a new one goes to the end, which may move
// the entries and so ends the life of pointers that find() gave out.
void Settings::set(std::string_view key, SettingValue value) {
    if (SettingValue* v = find(key)) {
        *v = std::move(value);
        return;
    }
    entries_.emplace_back(std::string(key), std::move(value));
}

// A plain search in order, enough for a few dozen keys. The pointer holds only until an entry is
// added or erased.
const SettingValue* Settings::find(std::string_view key) const {
    for (const auto& [k, v] : entries_) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

SettingValue* Settings::find(std::string_view key) {
    for (auto& [k, v] : entries_) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

// An unknown key is no error. A key that is erased and set again comes last in keys().
void Settings::erase(std::string_view key) {
    std::erase_if(entries_, [key](const auto& e) { return e.first == key; });
}

std::vector<std::string> Settings::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_)
        out.push_back(e.first);
    return out;
}

// Every kind of value has a reading as a number, so flag() works on all of them: the text "0" is
// false, "7" is 7, and "no" or "12x" is 1.
long Settings::number(std::string_view key) const {
    const SettingValue* v = find(key);
    if (!v)
        return 0;
    if (const long* n = std::get_if<long>(v))
        return *n;
    if (const std::string* s = std::get_if<std::string>(v)) {
        // A number written as text counts as that number; any other text is true.
        char* end = nullptr;
        // `end` shows whether the whole text was a number: for "12x" it stops at the "x", and the
        // text then counts as merely true.
        long n = std::strtol(s->c_str(), &end, 10);
        if (!s->empty() && end && *end == '\0')
            return n;
        return s->empty() ? 0 : 1;
    }
    if (const auto* l = std::get_if<std::vector<std::string>>(v))
        return l->empty() ? 0 : 1;
    // The other three kinds have been ruled out above, so this get cannot throw.
    return std::get<FilterList>(*v).empty() ? 0 : 1;
}

// A list of texts or of filters reads as "", just like a missing key.
std::string Settings::text(std::string_view key) const {
    const SettingValue* v = find(key);
    if (!v)
        return {};
    if (const std::string* s = std::get_if<std::string>(v))
        return *s;
    if (const long* n = std::get_if<long>(v))
        return std::to_string(*n);
    return {};
}

std::vector<std::string> Settings::list(std::string_view key) const {
    const SettingValue* v = find(key);
    if (!v)
        return {};
    if (const auto* l = std::get_if<std::vector<std::string>>(v))
        return *l;
    if (const std::string* s = std::get_if<std::string>(v)) {
        // An empty text means "not set", so the default `style` gives no entries rather than one
        // empty entry.
        if (s->empty())
            return {};
        return {*s};
    }
    return {};
}

// Unlike the other reads this one changes the map: a missing key is added, and a value of another
// kind is replaced by an empty list. The reference holds until an entry is added or erased.
FilterList& Settings::filters(std::string_view key) {
    SettingValue* v = find(key);
    if (!v) {
        set(key, FilterList{});
        v = find(key);
    }
    if (!std::holds_alternative<FilterList>(*v))
        *v = FilterList{};
    return std::get<FilterList>(*v);
}

const FilterList* Settings::filters_if_any(std::string_view key) const {
    const SettingValue* v = find(key);
    // A key still at its default "" gives nullptr, while an empty filter list gives a pointer to a
    // list of size 0.
    return v ? std::get_if<FilterList>(v) : nullptr;
}

Settings ConfigMaster::_get_defaults() const {
    // Made once; every call hands out a copy that shares nothing.
    static const Settings defaults = [] {
        Settings s;
        // `preproc` and `postproc` start as texts too; filters() turns them into lists at their
        // first use.
        for (const char* key : {"target", "style", "options", "preproc", "postproc", "infile",
                                "outfile", "config-file", "lang"}) {
            s.set(key, std::string());
        }
        s.set("headers", 1L);
        s.set("enum-title", 0L);
        s.set("toc", 0L);
        s.set("rc", 1L);
        for (const char* key :
             {"quiet", "slides", "help", "version", "verbose", "debug", "targets"}) {
            s.set(key, 0L);
        }
        s.set("sourcefile", std::string());
        return s;
    }();
    return defaults;
}

// The prefix goes into what() only; reason() gives the bare text.
error::error(const std::string& reason) : std::runtime_error("Error: " + reason), reason_(reason) {}

namespace {

// Callers build the same filters for every conversion; a pattern is compiled
// once per process (a bounded cache, emptied when full).
std::shared_ptr<const Regex> compiled(const std::string& pattern) {
    // The lock is held while a pattern compiles, so threads that ask for the same one compile it
    // once and the others wait.
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const Regex>> cache;
    constexpr std::size_t kMaxPatterns = 256;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(pattern);
    if (it != cache.end())
        return it->second;
    // A bad pattern throws before the cache is touched, so it is not remembered and fails afresh
    // each time.
    auto re = std::make_shared<const Regex>(pattern);  // throws on a bad pattern
    // Emptying drops only the cache's own share; filters that hold a compiled pattern keep it
    // alive. The 257th distinct pattern finds 256 entries, clears them and is stored alone.
    if (cache.size() >= kMaxPatterns)
        cache.clear();
    cache.emplace(pattern, re);
    return re;
}

}  // namespace

// The pattern must not be empty, or the search would find it at the same place forever;
// compile_filters never marks such a filter literal.
bool Filter::replace_literal(std::string& line) const {
    std::size_t at = line.find(pattern);
    if (at == std::string::npos)
        return false;
    std::string out;
    out.reserve(line.size() + replacement.size());
    std::size_t last = 0;
    // The search runs on the line as it was, so replacements are not searched again. With "--"
    // replaced by "+", "a--b--c" is cut at 1 and 4 and becomes "a+b+c".
    for (; at != std::string::npos; at = line.find(pattern, last)) {
        out.append(line, last, at - last);
        out += replacement;
        last = at + pattern.size();
    }
    out.append(line, last, std::string::npos);
    line = std::move(out);
    return true;
}

// Calling this again is cheap, since a filter that has its regex keeps it; whoever changes
// `pattern` later must reset `regex` as well. `literal` is worked out each time: "--" is plain
// text, "a.b" goes through the engine.
void compile_filters(FilterList& filters, const std::string& errmsg) {
    for (Filter& f : filters) {
        if (f.apply)
            continue;
        if (!f.regex) {
            try {
                f.regex = compiled(f.pattern);
            } catch (const RegexError&) {
                // Filters before the bad one stay compiled.
                throw error(errmsg + ": '" + f.pattern + "'");
            }
        }
        // Plain text matches itself only; in valid UTF-8 its bytes are found
        // where its characters are.
        f.literal = !f.pattern.empty() &&
                    f.pattern.find_first_of("\\^$.|?*+()[]{}") == std::string::npos &&
                    f.replacement.find('\\') == std::string::npos;
    }
}

namespace {

std::string demangle(const char* name) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. When it
    // fails, the raw name is returned.
    std::unique_ptr<char, decltype(&std::free)> out(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

}  // namespace

std::string getTraceback() {
    std::exception_ptr ep = std::current_exception();
    if (!ep)
        return {};
    try {
        // Throwing again is the way to reach the exception as an object. typeid on the reference
        // gives its real type, not std::exception.
        std::rethrow_exception(ep);
    } catch (const std::exception& e) {
        return demangle(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        // For a thrown value that is no std::exception only the type can be told: `throw 42` gives
        // "int".
        const std::type_info* t = abi::__cxa_current_exception_type();
        return t ? demangle(t->name()) : std::string("unknown exception");
    }
}

// Outside a catch handler the text ends after the blank line, as getTraceback() is then empty.
std::string getUnknownErrorMessage() {
    return "Sorry! Quillmark aborted by an unknown error.\n"
           "Please send the following Error Traceback to the author (" +
           std::string(MAINTAINER) + "):\n\n" + getTraceback();
}

}  // namespace dayleaf::quillmark
