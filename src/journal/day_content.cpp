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
    for (const auto& [name, entries] : a.categories) {
        const DayContent::Entries* other = b.find(name);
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

}  // namespace dayleaf
