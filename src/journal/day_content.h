// The day content map: the unit that month files, the tag pane, search and
// export exchange. "text" maps to the day's text; every other key is a
// category that holds either no value (a tag without entries) or a set of
// entries. Categories and entries keep the order in which they were added;
// equality ignores that order, as a comparison of two maps does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// The form in which the window shows a text. GTK takes no NUL character,
// which a day's text, a category or an entry may hold (written "\0" in a
// month file): each is shown as U+2400 SYMBOL FOR NULL instead.
inline constexpr std::string_view kShownNul = "\xE2\x90\x80";
std::string shown_text(std::string_view text);

// Undoes the window's showing where the user changed nothing: the text of
// `now` when it is exactly the shown form of `before`'s text becomes
// `before`'s text again, and likewise the categories with their entries. So
// viewing a day never changes it, while a day the user edited keeps what the
// window holds.
void keep_unedited(DayContent& now, const DayContent& before);

}  // namespace dayleaf
