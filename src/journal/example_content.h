// The example days a brand-new journal receives, and the translated pieces of
// them that the help document repeats. Every piece is looked up in the
// translation catalogue when it is asked for, so call these after the
// program's translations are installed.
#pragma once

#include <string>
#include <vector>

#include "journal/day_content.h"

namespace dayleaf {

// Two days, text only: the welcome day (tag #hashtags) and the day that shows
// multiple entries (tags #work and #family). The journal writes the first to
// today and the second to the day after.
std::vector<DayContent> example_content();

namespace example_text {

// "There are two modes in Dayleaf, the __edit__ mode and the __preview__ mode."
std::string modes_sentence();
// modes_sentence() and "Click on Edit above to see the difference.", joined by a blank.
std::string preview_paragraph();
// "Tagging is easy." and "Just use #hashtags like on twitter.", joined by a blank.
std::string tags_paragraph();
// The five sentences about saving and exporting, in order.
std::vector<std::string> save_sentences();
// The level-3 title "=== Multiple entries ===" and the line that explains it.
std::string multiple_entries();

}  // namespace example_text

}  // namespace dayleaf
