// Inline processing of one body line: spans that must not be formatted are
// replaced by mask words, the line is escaped for the target, inline marks,
// images and links are tagged, and the masked spans are put back.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmark/context.h"

namespace dayleaf::quillmark {

inline constexpr std::string_view MASK_LINK = "vvvLINKvvv";
inline constexpr std::string_view MASK_MONO = "vvvMONOvvv";
inline constexpr std::string_view MASK_RAW = "vvvRAWvvv";
inline constexpr std::string_view MASK_TAGGED = "vvvTAGGEDvvv";

// The mask store of one line: four banks, filled by mask() in the order the
// spans appear, emptied by reset().
class MaskMaster {
  public:
    void reset();
    // Tagged, raw and monospace spans, then links, replaced by mask words.
    std::string mask(const Context& cx, std::string line);
    // Links, monospace, raw and tagged spans put back, in that order.
    std::string undo(const Context& cx, std::string line) const;

  private:
    // Room for the links of a long line and for its masked text.
    void reserve_for_links(std::string_view line, std::string& masked);

    // A link's label (empty for a plain address) and address, as places in
    // link_line_, the line they were cut from.
    struct LinkText {
        std::size_t label_start, label_size, address_start, address_size;
        bool mail;  // known to be an e-mail address
    };
    std::string link_line_;
    std::vector<LinkText> links_;
    std::vector<std::string> mono_;
    std::vector<std::string> raw_;
    std::vector<std::string> tagged_;
};

// False when mask() leaves `line` as it is: it holds nothing a span's mark or
// a link holds.
bool may_mask(std::string_view line);
// False when escaping for the target, add_inline_tags() and the put-back of a
// mask that holds nothing leave `line` as it is.
bool may_tag_inline(Target target, std::string_view line);

// Bold, italic, underline and strike, in that order, then images.
std::string add_inline_tags(const Context& cx, std::string line);
std::string parse_images(const Context& cx, std::string line);
// "left", "right" or "center".
std::string_view get_image_align(const Context& cx, std::string_view line);
std::string parse_deflist_term(const Context& cx, std::string_view line);
std::string get_tagged_link(const Context& cx, std::string label, std::string url);
// The same, appended to `out`.
// With `known_mail`, the finder has found `url` to be an e-mail address; with
// `plain`, neither text holds a character the target escapes.
void append_tagged_link(std::string& out, const Context& cx, std::string_view label,
                        std::string_view url, bool known_mail = false, bool plain = false);

}  // namespace dayleaf::quillmark
