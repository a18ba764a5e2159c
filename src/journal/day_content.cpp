/*
 * Keeps categories in a plain vector of name and entries pairs, so insertion order is the storage
 * order and each lookup is a linear scan through find. The changing methods build on that: set and
 * add_entry go through find before appending, which stops them from adding a name twice. Equality
 * sorts copies of the entries, and keep_unedited uses it together with shown_text to tell a day
 * that was merely displayed from one that was edited.
 */
#include "journal/day_content.h"

#include <algorithm>

namespace dayleaf {

const DayContent::Entries* DayContent::find(const std::string& category) const {
    for (const auto& [name, entries] : categories) {
        if (name == category)
            return &entries;
    }
    return nullptr;
}

// The pointer leads into the vector, so adding or erasing a category can invalidate it; use it
// before the next such change.
DayContent::Entries* DayContent::find(const std::string& category) {
    for (auto& [name, entries] : categories) {
        if (name == category)
            return &entries;
    }
    return nullptr;
}

void DayContent::set(const std::string& category, Entries entries) {
    if (Entries* slot = find(category)) {
        *slot = std::move(entries);
    } else {
        categories.emplace_back(category, std::move(entries));
    }
}

void DayContent::add_entry(const std::string& category, const std::string& entry) {
    Entries* slot = find(category);
    if (!slot) {
        categories.emplace_back(category, std::vector<std::string>{});
        slot = &categories.back().second;
    }
    // A null category becomes an empty list first, because the duplicate check below dereferences
    // the optional.
    if (!*slot)
        *slot = std::vector<std::string>{};
    if (std::find((*slot)->begin(), (*slot)->end(), entry) == (*slot)->end()) {
        (*slot)->push_back(entry);
    }
}

bool DayContent::erase(const std::string& category) {
    auto it = std::find_if(categories.begin(), categories.end(),
                           [&](const auto& p) { return p.first == category; });
    if (it == categories.end())
        return false;
    categories.erase(it);
    return true;
}

bool operator==(const DayContent& a, const DayContent& b) {
    if (a.text != b.text || a.categories.size() != b.categories.size())
        return false;
    // The sizes are equal here, so finding each name of a in b is enough, given unique names.
    for (const auto& [name, entries] : a.categories) {
        const DayContent::Entries* other = b.find(name);
        // A null value and an empty list count as different.
        if (!other || entries.has_value() != other->has_value())
            return false;
        if (entries) {
            std::vector<std::string> x = *entries;
            std::vector<std::string> y = **other;
            std::sort(x.begin(), x.end());
            std::sort(y.begin(), y.end());
            if (x != y)
                return false;
        }
    }
    return true;
}

std::string shown_text(std::string_view text) {
    std::string out;
    std::size_t from = 0;
    // For "a\0b" the NUL is found at 1: "a" and the symbol are appended and from becomes 2, then
    // the tail "b" follows after the loop.
    for (std::size_t at = text.find('\0'); at != std::string_view::npos;
         at = text.find('\0', from)) {
        out.append(text.substr(from, at - from));
        out.append(kShownNul);
        from = at + 1;
    }
    // A NUL that was found sets from to at least 1, so 0 means there was none.
    if (from == 0)
        return std::string(text);
    out.append(text.substr(from));
    return out;
}

void keep_unedited(DayContent& now, const DayContent& before) {
    if (now.text != before.text && now.text == shown_text(before.text))
        now.text = before.text;
    auto shown_categories = [](const DayContent& content) {
        DayContent shown;
        for (const auto& [name, entries] : content.categories) {
            DayContent::Entries shown_entries;
            if (entries) {
                shown_entries.emplace();
                for (const std::string& entry : *entries)
                    shown_entries->push_back(shown_text(entry));
            }
            shown.categories.emplace_back(shown_text(name), std::move(shown_entries));
        }
        return shown;
    };
    // These copies leave the text empty, so that operator== compares categories alone; text and
    // categories are restored independently.
    DayContent now_categories;
    now_categories.categories = now.categories;
    DayContent before_categories;
    before_categories.categories = before.categories;
    // Categories that are already equal, even in another order, are left as they are, which keeps
    // the order in now.
    if (!(now_categories == before_categories) &&
        now_categories == shown_categories(before_categories)) {
        now.categories = before.categories;
    }
}

}  // namespace dayleaf
