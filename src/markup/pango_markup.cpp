/*
 * Turns short Quillmark texts into Pango markup for labels, and Pango markup back into Quillmark.
 * The way there runs the converter for HTML with settings of its own, strips the wrapper and the
 * links from the result, renames the tags and lets Pango parse the outcome. Whenever a step fails,
 * the caller gets the source text back unchanged. The way back is plain text replacement and uses
 * neither the converter nor a check.
 */
#include "markup/pango_markup.h"

#include <pango/pango.h>

#include <utility>
#include <vector>

#include "quillmark/quillmark.h"
#include "util/log.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace dayleaf::markup {

namespace {

bool is_valid_pango_markup(const std::string& text) {
    GError* error = nullptr;
    // The null outputs mean that only the verdict is wanted, and the 0 turns accelerator marks
    // off.
    const gboolean ok = pango_parse_markup(text.c_str(), static_cast<int>(text.size()), 0, nullptr,
                                           nullptr, nullptr, &error);
    // GLib allocates the error when parsing fails, and it belongs to the caller.
    if (error)
        g_error_free(error);
    return ok;
}

// The pairs run in the order given, each on the result of the one before, so a later pair also
// sees text that an earlier one put in.
std::string replace_each(
    std::string text, std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
    for (const auto& [from, to] : pairs)
        text = unicode::replace_all(text, from, to);
    return text;
}

}  // namespace

std::string convert_to_pango(const std::string& text, const Options& options) {
    const std::vector<std::string> lines = unicode::split(text, "\n");

    quillmark::Settings config = quillmark::ConfigMaster()._get_defaults();
    config.set("outfile", std::string(quillmark::MODULEOUT));
    config.set("target", std::string("html"));
    // An entity that is already there becomes a plain ampersand again, which
    // the HTML escape then turns into the entity once.
    config.set("preproc", quillmark::FilterList{{"&amp;", "&"}});
    config.set("postproc", quillmark::FilterList{{std::string(REGEX_LINEBREAK), "\n"}});
    copy_options(options, config);

    std::string result;
    try {
        quillmark::Converter converter;
        quillmark::ConvertResult body = converter.convert(lines, config);
        // Nothing goes between the joined lines, because the wrapper texts removed below match
        // only without a line feed inside them. A forced break survives as the line feed from the
        // postproc filter.
        result = unicode::join(converter.finish_him(std::move(body.lines), config), "");
    } catch (const quillmark::error& e) {
        // The tag pane reads its entries back from the labels, so a label
        // that showed the error message would replace the entry with it: the
        // entry is shown raw instead.
        log::error(e.what());
        return text;
    } catch (...) {
        log::error(quillmark::getUnknownErrorMessage());
        return text;
    }

    result = replace_each(std::move(result), {{"<div class=\"body\"><p>", ""}, {"</p></div>", ""}});
    log::level5("Converted \"" + unicode::printable(text) + "\" text to \"" +
                unicode::printable(result) + "\" quillmark markup");

    // Pango's parser knows no anchor tag, so a link keeps just its text: <a href="x">y</a> becomes
    // y.
    static const Regex html_link{REGEX_HTML_LINK};
    result = html_link.sub(R"(\1)", result);
    // Pango has s, i and b but not del, em or strong; one left over would fail the check below and
    // show the entry raw.
    result = replace_each(std::move(result), {{"<del>", "<s>"},
                                              {"</del>", "</s>"},
                                              {"<em>", "<i>"},
                                              {"</em>", "</i>"},
                                              {"<strong>", "<b>"},
                                              {"</strong>", "</b>"}});

    if (is_valid_pango_markup(result))
        return result;
    log::debug("There are unknown tags in the markup: " + result);
    return text;
}

// Tags outside the list stay as they are. For example, "<b>a</b> &lt; c" gives "**a** < c", and a
// line feed becomes two backslashes.
std::string convert_from_pango(const std::string& pango_markup) {
    std::string result = replace_each(pango_markup, {{"<b>", "**"},
                                                     {"</b>", "**"},
                                                     {"<i>", "//"},
                                                     {"</i>", "//"},
                                                     {"<s>", "--"},
                                                     {"</s>", "--"},
                                                     {"<u>", "__"},
                                                     {"</u>", "__"},
                                                     {"&amp;", "&"},
                                                     {"&lt;", "<"},
                                                     {"&gt;", ">"},
                                                     {"\n", "\\\\"}});
    log::level5("Converted \"" + unicode::printable(pango_markup) + "\" pango to \"" +
                unicode::printable(result) + "\" quillmark");
    return result;
}

}  // namespace dayleaf::markup
