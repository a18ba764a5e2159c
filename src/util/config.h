// The settings map and its key=value file.
//
// A Config maps keys to values that are a whole number, a text or no value.
// Reading a key with `read` stores its default when the key is absent, so the
// file fills up with the settings the program actually uses. The map counts as
// changed while it differs from the copy taken by `save_state`; `save_to_disk`
// writes only then, and keeps the change pending when the write fails, so the
// next save tries again.
//
// File format: one key=value per line, split at every Unicode line break;
// lines starting with "#" and lines without "=" are ignored; key and value are
// trimmed; a value of an optional sign and ASCII digits is a number; the later
// of two equal keys wins. Written files are sorted by key in code-point order,
// joined with LF and carry no final line break.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dayleaf {

// A configuration value: no value, a whole number or a text.
class ConfigValue {
  public:
    ConfigValue() = default;
    ConfigValue(std::nullptr_t) {}
    ConfigValue(int n) : v_(static_cast<long long>(n)) {}
    ConfigValue(long n) : v_(static_cast<long long>(n)) {}
    ConfigValue(long long n) : v_(n) {}
    ConfigValue(bool b) : v_(static_cast<long long>(b ? 1 : 0)) {}
    ConfigValue(const char* s) : v_(std::string(s)) {}
    ConfigValue(std::string s) : v_(std::move(s)) {}
    ConfigValue(std::string_view s) : v_(std::string(s)) {}

    bool is_none() const { return std::holds_alternative<std::monostate>(v_); }
    bool is_int() const { return std::holds_alternative<long long>(v_); }
    bool is_string() const { return std::holds_alternative<std::string>(v_); }

    // The number; `fallback` when the value is no number.
    long long as_int(long long fallback = 0) const;
    // The text; the empty text when the value is no text.
    const std::string& as_string() const;
    // The text form: a number in decimal, no value as "None", a text as itself.
    std::string str() const;
    // Truth value: a non-zero number or a non-empty text.
    bool truthy() const;

    friend bool operator==(const ConfigValue&, const ConfigValue&) = default;

  private:
    std::variant<std::monostate, long long, std::string> v_;
};

class Config {
  public:
    using Value = ConfigValue;
    // std::string orders by unsigned bytes, which for UTF-8 is code-point order.
    using Map = std::map<std::string, Value>;

    // An empty configuration that belongs to no file.
    Config() = default;
    // Reads `filename` (a missing or unreadable file gives an empty map and
    // an error line in the log), then save_state.
    explicit Config(std::string filename);

    // Keys and the defaults `read` uses when the caller passes none.
    static const Map& defaults();
    // Dropped when a file is read.
    static const std::vector<std::string>& obsolete_keys();
    // Never written to a file.
    static const std::vector<std::string>& suppressed_keys();

    // The stored value of `key`. When the key is absent, `fallback` is stored
    // and returned; a fallback that holds no value means the key's entry in
    // defaults(). A key without fallback and without table entry is a
    // programming error (std::logic_error), also when the key is present.
    Value read(const std::string& key, const Value& fallback = Value());
    // The text form of read(key, fallback) with commas and semicolons taken as
    // blanks, split at white space, without empty pieces.
    std::vector<std::string> read_list(const std::string& key, const Value& fallback);
    // Stores the items joined with ", ".
    void write_list(const std::string& key, const std::vector<std::string>& items);

    bool changed() const { return entries_ != old_config_; }
    void save_state() { old_config_ = entries_; }
    // Replaces the file as a whole when changed() (a failure leaves the
    // previous file as it was); true when nothing needed writing or the write
    // succeeded. Logs the outcome.
    bool save_to_disk();
    // Whether the last save failed because the disk (or the user's quota) is full.
    bool disk_full() const;

    // Map access.
    bool contains(const std::string& key) const { return entries_.count(key) != 0; }
    // The value, or no value when absent (nothing is stored).
    Value get(const std::string& key) const;
    void set(const std::string& key, Value value) { entries_[key] = std::move(value); }
    Value& operator[](const std::string& key) { return entries_[key]; }
    bool erase(const std::string& key) { return entries_.erase(key) != 0; }
    Map::const_iterator begin() const { return entries_.begin(); }
    Map::const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    const Map& entries() const { return entries_; }

    const std::string& filename() const { return filename_; }
    void set_filename(std::string filename) { filename_ = std::move(filename); }

    // The parsing and writing rules on their own.
    static Map parse(std::string_view text);
    static std::string serialize(const Map& entries);

  private:
    std::string filename_;
    Map entries_;
    Map old_config_;
    int last_error_ = 0;  // of the last save_to_disk, as errno
};

}  // namespace dayleaf
