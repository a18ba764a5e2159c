/*
 * Settings travel from key=value text into a sorted map of typed values and back. Loading parses
 * the file and takes a snapshot; saving compares the map with that snapshot and takes a new one
 * only after a successful write. Looking up a setting through read can itself alter the map, so a
 * run that changes no setting may still have something to save. Whether a value is a number or a
 * text is decided from its spelling at each load.
 */
#include "util/config.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "util/filesystem.h"
#include "util/log.h"
#include "util/unicode.h"

namespace dayleaf {

long long ConfigValue::as_int(long long fallback) const {
    if (const auto* n = std::get_if<long long>(&v_))
        return *n;
    return fallback;
}

const std::string& ConfigValue::as_string() const {
    // The result is a reference, so the empty text must outlive the call.
    static const std::string kEmpty;
    if (const auto* s = std::get_if<std::string>(&v_))
        return *s;
    return kEmpty;
}

std::string ConfigValue::str() const {
    // The word None is read back by parse as a text, and as_int gives its fallback for that text
    // just as it does for no value.
    if (is_none())
        return "None";
    if (const auto* n = std::get_if<long long>(&v_))
        return std::to_string(*n);
    return std::get<std::string>(v_);
}

bool ConfigValue::truthy() const {
    if (const auto* n = std::get_if<long long>(&v_))
        return *n != 0;
    if (const auto* s = std::get_if<std::string>(&v_))
        return !s->empty();
    return false;
}

namespace {

// An optional sign and ASCII digits. A number too large for the map's whole
// numbers stays a text, which writes back unchanged.
ConfigValue parse_value(const std::string& text) {
    std::size_t start = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    // Covers the empty text and a lone sign, so the code below can rely on text[0] and at least
    // one character after a sign.
    if (start == text.size())
        return ConfigValue(text);
    // Checking the digits first keeps a text such as "+-5" from reaching from_chars, which would
    // accept the "-5" once the plus is skipped.
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return ConfigValue(text);
    }
    long long n = 0;
    // from_chars takes a minus sign but no plus sign.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), n);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return ConfigValue(text);
    // The spelling is not kept: "+5" and "007" are written back as 5 and 7.
    return ConfigValue(n);
}

bool listed(const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace

Config::Config(std::string filename) : filename_(std::move(filename)) {
    if (auto text = try_read_file(filename_))
        entries_ = parse(*text);
    // Lines that parse dropped do not count as a change, so they stay in the file until some
    // setting differs and the file is rewritten.
    save_state();
}

const Config::Map& Config::defaults() {
    // A nullptr entry still counts as a default: read then stores and returns no value, where a
    // key missing from this table makes it throw.
    static const Map kDefaults = {
        {"previewFont", "Ubuntu, mingliu, MS Mincho, sans-serif"},
        {"autoSwitchMode", 0},
        {"closeToTray", 0},
        {"checkForNewVersion", 0},
        {"dateTimeString", "%A, %x %X"},
        {"exportDateFormat", "%A, %x"},
        {"showTagsPane", 0},
        {"weekNumbers", 0},
        {"portable", 0},
        {"userDir", ""},
        {"firstStart", 1},
        {"instantSearch", 1},
        {"spellcheck", 0},
        {"mainFrameWidth", 1024},
        {"mainFrameHeight", 700},
        {"mainFrameMaximized", 0},
        {"mainFrameX", nullptr},
        {"mainFrameY", nullptr},
        {"leftDividerPosition", 260},
        {"rightDividerPosition", nullptr},
        {"cloudMaxTags", 1000},
        {"autoIndent", 1},
    };
    return kDefaults;
}

const std::vector<std::string>& Config::obsolete_keys() {
    static const std::vector<std::string> kKeys = {
        "mainFontSize",    "running",        "useWebkit",         "cloudTabActive",
        "LD_LIBRARY_PATH", "useGTKMozembed", "MOZILLA_FIVE_HOME",
    };
    return kKeys;
}

const std::vector<std::string>& Config::suppressed_keys() {
    static const std::vector<std::string> kKeys = {"portable", "user_dir"};
    return kKeys;
}

Config::Map Config::parse(std::string_view text) {
    Map entries;
    for (const std::string& raw : unicode::splitlines(unicode::make_valid(text))) {
        std::string line = unicode::strip(raw);
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first equals sign splits, so "a=b=c" gives the key "a" and the value "b=c".
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = unicode::strip(std::string_view(line).substr(0, eq));
        if (listed(obsolete_keys(), key))
            continue;
        entries[key] = parse_value(unicode::strip(std::string_view(line).substr(eq + 1)));
    }
    return entries;
}

std::string Config::serialize(const Map& entries) {
    std::string out;
    bool first = true;
    for (const auto& [key, value] : entries) {
        if (listed(suppressed_keys(), key))
            continue;
        // A line break would end the line early and turn the rest of the
        // value into a line of its own, a setting nobody chose.
        if (unicode::has_line_break(key) || unicode::has_line_break(value.str())) {
            log::error("Configuration value of " + unicode::printable(key) +
                       " holds a line break and is not saved");
            continue;
        }
        if (!first)
            out += '\n';
        // Cleared only once an entry is really written, so skipped entries at the start leave no
        // blank line at the top.
        first = false;
        out += key;
        out += '=';
        out += value.str();
    }
    return unicode::make_valid(out);
}

Config::Value Config::read(const std::string& key, const Value& fallback) {
    // The default is settled before the map is looked at, so a call that
    // lacks one fails whether or not the file happens to hold the key.
    Value value = fallback;
    // A fallback of 0 or an empty text is a value and is used as given; only one without a value
    // leads to the table.
    if (value.is_none()) {
        auto def = defaults().find(key);
        if (def == defaults().end()) {
            throw std::logic_error("configuration key without default: " + key);
        }
        value = def->second;
    }
    // try_emplace leaves an existing entry alone, so the default lands in the map only when the
    // key is absent.
    return entries_.try_emplace(key, std::move(value)).first->second;
}

std::vector<std::string> Config::read_list(const std::string& key, const Value& fallback) {
    // Works on a copy, so the stored value keeps its separators: "a, b;c" gives three items while
    // the map still holds "a, b;c".
    std::string text = read(key, fallback).str();
    std::replace(text.begin(), text.end(), ',', ' ');
    std::replace(text.begin(), text.end(), ';', ' ');
    return unicode::split_whitespace(text);
}

void Config::write_list(const std::string& key, const std::vector<std::string>& items) {
    // An item that holds a blank, comma or semicolon comes back from read_list as several items.
    // An empty list is stored as an empty text.
    entries_[key] = Value(unicode::join(items, ", "));
}

Config::Value Config::get(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? Value() : it->second;
}

bool Config::disk_full() const {
    return last_error_ == ENOSPC || last_error_ == EDQUOT;
}

bool Config::save_to_disk() {
    if (!changed())
        return true;
    std::string content = serialize(entries_);
    last_error_ = 0;
    try {
        // The directory may not exist yet, and the file cannot be written before it does.
        make_directory(dirname(abspath(filename_)));
        // Replaced as a whole: a configuration cut short (by a full disk,
        // say) would read as a first start with an empty journal.
        replace_file(abspath(filename_), content);
    } catch (const std::system_error& e) {
        // Zero means success in the check below, so an error without a code is recorded as EIO.
        last_error_ = e.code().value() != 0 ? e.code().value() : EIO;
        log::error(e.what());
    } catch (const std::exception& e) {
        last_error_ = EIO;
        log::error(e.what());
    }
    if (last_error_ != 0) {
        if (disk_full()) {
            log::error("Configuration could not be saved: the disk is full");
        } else {
            log::error("Configuration could not be saved. Please check your permissions");
        }
        return false;
    }
    log::info("Configuration has been saved to " + filename_);
    // Reached only after a successful write; taken earlier, it would make changed() false and a
    // failed save would never be retried.
    save_state();
    return true;
}

}  // namespace dayleaf
