// The day content map: the unit that month files, the tag pane, search and
// export exchange. "text" maps to the day's text; every other key is a
// category that holds either no value (a tag without entries) or a set of
// entries. Categories and entries keep the order in which they were added;
// equality ignores that order, as a comparison of two maps does.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dayleaf {

struct DayContent {
    // The entries of a category; nullopt is the null value (no entries map).
    using Entries = std::optional<std::vector<std::string>>;

    std::string text;
    std::vector<std::pair<std::string, Entries>> categories;

    // The category's slot, or nullptr.
    const Entries* find(const std::string& category) const;
    Entries* find(const std::string& category);
    bool has(const std::string& category) const { return find(category) != nullptr; }
    // Sets a category's value, adding it at the end when new.
    void set(const std::string& category, Entries entries);
    // Adds one entry to a category (created when missing; a null category gets a map).
    void add_entry(const std::string& category, const std::string& entry);
    bool erase(const std::string& category);

    friend bool operator==(const DayContent& a, const DayContent& b);
};

}  // namespace dayleaf
