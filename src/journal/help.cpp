/*
 * Builds the program's help document as one string in the journal's own markup, and its translated
 * title. Small functions each write one body and hand it to section(), which adds heading and
 * spacing; get_help_text() appends the results in reading order. Much of the prose is fixed
 * English, while the shared example sentences and the strings inside _() are looked up at the time
 * of the call, so translations must be installed first. The text is itself input for the markup,
 * so changed wrapping, quoting or blank lines can change how it is shown.
 */
#include "journal/help.h"

#include <string_view>
#include <vector>

#include "journal/example_content.h"
#include "util/addresses.h"
#include "util/i18n.h"

namespace dayleaf {

namespace {

// Lines of a paragraph, one per line in the source.
std::string lines(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        // The test looks at the text gathered so far, so {"a", "b"} gives "a\nb" with no newline
        // at the end. An empty part at the front leaves no trace, but {"a", "", "b"} gives two
        // newlines in a row, which splits the paragraph.
        if (!out.empty())
            out += '\n';
        out += part;
    }
    return out;
}

// Makes one level-2 section: section("Search", "x") gives "== Search ==\nx\n\n". The views are
// copied into the result before the call returns, so callers can pass temporary strings.
std::string section(std::string_view title, std::string_view body, std::string_view anchor = "") {
    std::string out = "== ";
    out += title;
    out += " ==";
    // The anchor follows the closing equals signs without a blank, as in "== Clouds ==[clouds]".
    // The default, an empty anchor, leaves out the brackets too.
    if (!anchor.empty()) {
        out += '[';
        out += anchor;
        out += ']';
    }
    out += '\n';
    out += body;
    // The first newline ends the body's last line, the second leaves a blank line before the next
    // heading. A body can therefore stop without a newline, even right after a closing fence of
    // backticks.
    out += "\n\n";
    return out;
}

// The literal starts with two newlines, so the translated sentence stays a paragraph of its own.
// The md delimiter lets the text hold quotes, parentheses and backslashes unescaped.
std::string layout() {
    return section("Layout", example_text::modes_sentence() + R"md(

The left side of the window holds the calendar, the search box and the word
cloud. The day you are writing in fills the middle, and the tags and entries
of that day are listed on the right. The buttons above the text switch between
editing and previewing, insert templates, pictures and links, and format the
selected text.)md");
}

// The adjacent literals inside _() join before the call, so the sample is looked up as one key,
// and changing a single character makes it another key. Its markup is left unquoted on purpose of
// the example: the reader sees the formatted result.
std::string text() {
    return section(
        "Text",
        std::string(R"md(The main text field is where you write the entry of the selected day. It
accepts any amount of text, and it keeps its formatting instructions as plain
characters, so your journal stays readable with any text editor. An example:

)md") + _("Today I went to the //pet shop// and bought a **tiger**. Then we went to the "
          "--pool-- park and had a nice time playing __ultimate frisbee__."));
}

// Double backticks show markup without applying it; backticks that must be visible themselves
// stand between pairs of double quotes. The sample list appears twice, once fenced as source and
// once bare to be rendered, so both copies must change together.
std::string format() {
    // The body ends with a blank line of its own. With the two newlines from section() that makes
    // three empty lines after "+ Step two"; without it there would be one, and the text's own rule
    // asks for two to end a list.
    return section(
        "Format",
        R"md(Text can be written **bold**, //italic//, --struck through-- and __underlined__.
In the source you write ``**bold**``, ``//italic//``, ``--struck through--``
and ``__underlined__``; ""``monospace``"" gives ``monospace`` text. The
"Format" button above the text does this for you: select some words and pick a
format. It works on the selected entry of the tag pane, too.

An empty line starts a new paragraph. Lines that follow each other without an
empty line between them are joined into one paragraph; to break the line at a
certain place, end it with two backslashes (``\\``).

Click on the "Preview" button to see how the formatting looks. This document is
written in the same markup as your journal: have a look at its
[source text source.txt] to see how it is done.

Lists start with a dash (bullet lists) or a plus sign (numbered lists) followed
by a space. Indent an item with spaces to put it into a sublist, and end the
list with two empty lines:

```
- First item
  - A subitem
- Second item


+ Step one
+ Step two
```

gives

- First item
  - A subitem
- Second item


+ Step one
+ Step two

)md");
}

// The #anna samples are real hashtags by the shared grammar: the sign follows a blank, and the
// word has letters and is neither six hexadecimal digits nor a directive. The lone # before a
// blank has no tag text and stays plain.
std::string hashtags() {
    return section("Hashtags", example_text::tags_paragraph() + R"md(

A hashtag is a # followed by a word. You can use as many as you like, anywhere
in the text: "Went to the cinema with #anna" tags the day with anna. Hashtags
show up in the tag pane and in the word cloud, and searching for #anna lists
every day that carries it.

Besides hashtags, the tag pane on the right holds categories with entries.
Click on the plus sign below it to add a category or an entry; a double click
on a row lets you edit it.)md");
}

// The bracketed samples stand in backticks or a fenced block, so they show as source instead of
// becoming links. The doubled quotes in them matter: they keep the blank in "holiday plan.pdf"
// apart from the blank between name and path.
std::string images_files_links() {
    return section(
        "Images, Files and Links",
        R"md(The "Insert" menu and the "Insert" button above the text add pictures, links to
files and links to websites. Pictures and files are only linked, not copied
into the journal: if you move or delete the original file, the link breaks. You
may want to keep your pictures in a folder next to your journal.

A link to a website is simply its address, for example https://www.gnu.org/.
To give it a name, write the name and the address in square brackets:
``[GNU project https://www.gnu.org/]``.

Links to files and directories are written the same way. A name or a path that
contains spaces is set between two pairs of double quotes:

```
[My pictures ""/home/user/Pictures""]
[Holiday plan ""/home/user/Documents/holiday plan.pdf""]
```

Paths that do not start at the root are taken relative to the journal
directory. A picture shows in the preview when its file name ends in .png, .jpg,
.jpeg, .gif, .eps, .bmp or .svg; after the extension you can give its width in
pixels, separated by a question mark.)md");
}

// Two apostrophes on each side pass the code tags and the entity unchanged into HTML, where the
// entity shows as an opening bracket. Its # is not taken for a hashtag, because it follows "&" and
// "91" holds no letter.
std::string entry_references() {
    // The day-link filters would turn bracketed dates into links even inside
    // verbatim text; the examples write their opening bracket as an entity.
    return section("Entry references",
                   R"md(You can link to another day of your journal by writing its date in square
brackets: ''<code>&#91;2024-05-01]</code>'' becomes a link to the first of May
2024. To give the link a name, put the name before the date:
''<code>&#91;Sophia's birthday 2024-05-01]</code>''. Clicking such a link in the
preview takes you to that day. In exports the link becomes the name followed by
the date in parentheses.)md");
}

std::string templates() {
    // The heading is translated here, unlike those of the sections before and after. lines() sets
    // the three translated sentences on consecutive lines, which the markup joins into one
    // paragraph; the blank line that opens the literal then starts the English part.
    return section(_("Templates"),
                   lines({_("Dayleaf supports templates."),
                          _("Click on the arrow next to the \"Template\" button to see some "
                            "options."),
                          _("You can have one template for every day of the week and unlimited "
                            "arbitrary named templates.")}) +
                       R"md(

The weekday templates are the files 1.txt (Monday) to 7.txt (Sunday) in the
template directory; "This Weekday's Template" in the menu of the "Template"
button opens the template of the selected day's weekday. Every other .txt file
in that directory is a named template, listed by its name in the menu. The menu
also creates new templates and opens the template directory, so that you can
edit the files with any text editor.

A template opens in the editor in place of the day. "Save" keeps your changes
to the template, "Save and insert" also puts the template into the day where
the cursor was (replacing the text that was selected; one undo takes it out
again), and "Close" goes back to the day without saving. In a template, $date$
is replaced by the current date and time when the template is inserted.)md");
}

// The quoted samples hold real hashtags as well: a double quote may stand before the sign, and a
// blank or the closing quote ends the tag text, so both "#work meeting" and "#work" yield work.
std::string search() {
    return section("Search",
                   R"md(The search box in the upper left corner finds days that contain a text. The
results are listed below it, one row per match, with the date and a snippet of
the text; click on a row to jump to that day. Words starting with # restrict
the search to the days with these tags: "#work meeting" finds the days tagged
work that mention a meeting, and "#work" alone lists everything tagged work.

You can also search for dates. Typing 2024-05 lists every day of May 2024.

While results are shown, the replace box below the search box replaces the
searched text in every day of the journal.)md");
}

// The explicit anchor does not depend on the title, so the title can be reworded without changing
// it. The raw literal keeps patterns exact: the backslash in "3\.50" would have to be doubled in
// an ordinary one.
std::string clouds() {
    return section(
        "Clouds",
        R"md(The word cloud below the search box shows the tags and the words you use most;
the bigger a word, the more often it occurs. Clicking on a word searches for it.
The cloud is refreshed whenever the journal is saved.

To hide a word from the cloud, right-click on it and choose to hide it, or add
it to the list "Exclude from cloud" in the preferences. Words of four letters
or less are not shown unless you add them to "Include small words in cloud".
Entries of both lists are regular expressions that must match the whole word:
"spam|eggs" hides both words, and "sp.*" hides every word that begins with sp.
Characters that have a meaning in regular expressions, such as . or +, need a
backslash in front of them if you mean the character itself: "3\.50".

The option "Tags in cloud" sets how many tags the cloud shows; 0 shows no tags
at all. To hide the whole cloud, add the expression .* to "Exclude from
cloud".)md",
        "clouds");
}

// The Windows path needs the raw literal, since its single backslashes would otherwise be read as
// escapes. The level-3 title in the body must keep a line of its own when the text is wrapped
// anew.
std::string spellcheck() {
    return section("Spellcheck",
                   R"md(Press F7 or select "Spell Check" in the "Edit" menu to underline misspelled
words. Right-click on an underlined word for suggestions, to add it to your
dictionary or to ignore it. The "Languages" submenu of the same context menu
changes the language. Dayleaf checks with the dictionaries installed on your
system; on Debian and Ubuntu they come in packages such as hunspell-de-de.

=== Adding custom dictionaries under Windows ===
Download the dictionary of your language (a .dic and an .aff file, as used by
LibreOffice) and copy both files into the folder share\enchant\hunspell inside
the Dayleaf installation directory. After a restart the language appears in the
"Languages" submenu.)md");
}

// Menu names and keys are typed in by hand here, as in keyboard_shortcuts(), so a renamed item or
// a changed key must be carried over to both texts.
std::string options() {
    return section(
        "Options",
        R"md(The preferences are in the "Edit" menu under "Preferences" (Ctrl+Alt+P). There
you choose the fonts of the editor and the preview, the date formats, the
behaviour of the search and the contents of the word cloud.)md");
}

std::string save() {
    // Entries 0 to 2 go here and entries 3 and 4 to export_section(), so the order in
    // save_sentences() decides where each sentence appears. The indexes are not range-checked: the
    // list needs at least three entries here and five there.
    const std::vector<std::string> sentences = example_text::save_sentences();
    return section("Save", lines({sentences[0], sentences[1], sentences[2]}) + R"md(

You can also save at any time with Ctrl+S. Dayleaf never overwrites a month
file before the new version has been written and read back, so an interrupted
save does not damage your journal.)md");
}

// The text refers to "Convert Latex output to PDF" below, so latex_to_pdf() must keep that title
// and stay after this section in get_help_text().
std::string export_section() {
    const std::vector<std::string> sentences = example_text::save_sentences();
    return section("Export", lines({sentences[3], sentences[4]}) + R"md(

To get a PDF file, export to HTML and print the page to a PDF file from your web
browser, or export to Latex and compile the file (see "Convert Latex output to
PDF" below).

**Latex caveats**

Write links to websites with their full protocol (https://www.gnu.org/ instead
of www.gnu.org); otherwise Latex treats them as ordinary text. Links to files on
your computer keep working only on that computer.)md");
}

// $HOME is plain text and is not expanded. The path files/default.cfg is named here for userDir
// and in portable_mode() for portable, so a change of that path concerns both.
std::string sync() {
    return section("Synchronize across multiple computers",
                   R"md(Your journal is a directory of plain text files, one per month, so it can be
synchronized like any other folder. Dayleaf saves a month only when it has
changed, and when a month file was changed on another computer since Dayleaf
read it, the other version is kept as a copy (its name contains
CONFLICT_BACKUP) instead of being overwritten. Still, close Dayleaf on one
computer before you write on the next.

=== Dropbox ===
Move your journal into your Dropbox folder (or the folder of any other
synchronization service) with "Save As" in the "Journal" menu. On the other
computers, open it there with "Open".

=== Directly save to remote FTP or SSH server ===
Mount the remote directory with your file manager or with sshfs, then open or
save your journal there. Dayleaf sees it like a local directory.

=== External sync with remote server ===
If you prefer to synchronize yourself, copy the journal directory with a tool
such as rsync or Unison. Unless you chose another one, the journal lives in the
directory $HOME/.dayleaf/data.

=== Dual boot ===
To use the same journal from two systems on one computer, keep it on a
partition that both can read and open it from both. To share the settings and
templates as well, set userDir in the file files/default.cfg of the program
directory to a directory on the shared partition, for example
userDir=/media/shared/dayleaf.)md",
                   "sync");
}

std::string portable_mode() {
    return section(
        "Portable mode",
        R"md(In portable mode Dayleaf keeps everything in its own directory, so that you can
carry it on a USB stick: the configuration, the templates, the log file and the
default journal all live in the folder user next to the program's files. To
switch it on, set portable=1 in the file files/default.cfg of the program
directory.)md");
}

// The order of the commands matters: the first pdflatex run writes journal.idx, makeindex sorts
// it, and the second run takes the finished index into the PDF.
std::string latex_to_pdf() {
    return section("Convert Latex output to PDF", R"md(=== Linux ===
Install the Latex packages texlive-latex-base, texlive-latex-recommended and
texlive-latex-extra, then run these commands in the directory of the exported
file (here called journal.tex):

```
pdflatex journal.tex
makeindex journal.idx
pdflatex journal.tex
```

Without the last two commands the PDF file has no index of your tags.

=== Windows ===
Install a Latex distribution such as MiKTeX, open the exported .tex file in its
editor and run "PDFLaTeX", then "MakeIndex" and "PDFLaTeX" again.)md");
}

// One table holds all groups: rows opening with two bars are headings, rows with one bar are
// entries. A blank line between rows would split the table; the one after the last row sets off
// the closing sentence.
std::string keyboard_shortcuts() {
    return section("Keyboard shortcuts", R"md(|| General ||
| Show help | Ctrl+H |
| Find | Ctrl+F |
| Export | Ctrl+E |
| Spellcheck | F7 |
| Fullscreen | F11 |
|| Navigation ||
| Go back one day | Ctrl+PageUp |
| Go forward one day | Ctrl+PageDown |
| Go to today | Alt+Home |
|| Insert ||
| Insert link | Ctrl+L |
| Insert date/time | Ctrl+D |
| Insert line break | Ctrl+Return |
| Title of level 1 to 5 | Ctrl+1 to Ctrl+5 |
|| Format ||
| Bold | Ctrl+B |
| Italic | Ctrl+I |
| Monospace | Ctrl+M |
| Underline | Ctrl+U |
| Strikethrough | Ctrl+K |
| Remove format | Ctrl+R |

The menus show more shortcuts next to their items.)md");
}

// That the journal is plain text is also stated in sync() and data_format(), so the three must
// agree if the storage changes.
std::string encryption() {
    return section("Encryption",
                   R"md(Dayleaf stores your journal as plain text. To protect it, keep the journal
directory in an encrypted folder (tools such as gocryptfs or VeraCrypt make one)
or encrypt your whole home partition; most Linux distributions offer that when
they are installed. Remember that backups made with "Backup" are not encrypted
unless you store them in such a place, too.)md");
}

// The commands are fenced so that the double dashes of "--user --env" are not read as marks for
// struck-through text.
std::string dark_mode() {
    return section(
        "Dark Mode",
        R"md(Dayleaf follows the GTK theme of your desktop; the preview follows the colours
of the theme as well.

=== Linux (GNOME/GTK environments) ===
Choose a dark style in your desktop's settings, or select a dark GTK theme such
as Adwaita-dark:

```
gsettings set org.gnome.desktop.interface gtk-theme Adwaita-dark
```

=== Flatpak installations ===
Flatpak applications do not always see the theme of the desktop. Set it for
Dayleaf through the GTK_THEME environment variable:

```
flatpak override --user --env=GTK_THEME=Adwaita:dark app.dayleaf.Dayleaf
```

=== General method (all platforms) ===
Start Dayleaf with the environment variable GTK_THEME set to a dark theme, for
example:

```
GTK_THEME=Adwaita:dark dayleaf
```)md");
}

// The fence keeps the two settings on separate lines; as prose they would be joined into one
// paragraph.
std::string appearance_on_windows() {
    return section(
        "Appearance on Windows",
        R"md(Dayleaf uses GTK 3 on Windows, too. To change its look, download a GTK 3 theme
and copy its folder into share\themes inside the Dayleaf installation
directory. Then select it in the file etc\gtk-3.0\settings.ini of the
installation directory:

```
[Settings]
gtk-theme-name=NameOfTheTheme
```

Alternatively, set the environment variable GTK_THEME to the theme's name.)md");
}

// multiple_entries() brings its own level-3 title, so none is written for it here. Take care when
// wrapping the prose anew: a line that starts with % is a comment and would vanish, so "%%%" has
// to stay inside a line.
std::string tips() {
    return section("Tips", example_text::multiple_entries() + R"md(

=== Week numbers ===
To show week numbers in the calendar, close Dayleaf and set weekNumbers=1 in
the file configuration.cfg of your Dayleaf directory ($HOME/.dayleaf on
Linux).

=== Language ===
Dayleaf uses the language of your system. To choose another one, start it with
the LANGUAGE environment variable set, for example "LANGUAGE=de_DE.utf8
dayleaf". If that does not help, set LC_CTYPE, LC_TIME or, overriding all
others, LC_ALL in the same way; LC_TIME also decides the format of dates.

=== Titles ===
Titles are written between equals signs; the number of signs is the level, from
1 (the biggest) to 5:

```
= Level 1 =
== Level 2 ==
=== Level 3 ===
```

With plus signs instead of equals signs, titles are numbered:
"++ Chapter ++" becomes a numbered title of level 2.

=== Math Formulas ===
Formulas are written in Latex notation. A formula on a line of its own goes
between two pairs of dollar signs or between ``\[`` and ``\]``:

```
$$ \sum_{i=1}^{n} i = \frac{n(n+1)}{2} $$
```

A formula inside a sentence goes between ``\(`` and ``\)``. The preview
draws formulas with MathJax, which comes with the program, so no network is
needed; Latex exports contain them as they are.

=== Raw Formatting (export-only) ===
Text between two pairs of apostrophes is copied into exports without any
change, so you can add HTML or Latex code that the markup does not offer. The
same works for whole blocks between two lines holding three apostrophes each.

| You write | HTML export gets |
| ``''<sup>2</sup>''`` | ``<sup>2</sup>`` |
| ``''<font color="red">Red</font>''`` | ``<font color="red">Red</font>`` |

Such code only makes sense for the format it is written for.

=== Verbatim text (Preserve format) ===
Text between two lines of three backticks (""```"") keeps its line breaks and
spaces and is shown in a monospace font, without any formatting. A single line
that starts with three backticks and a space is verbatim as well.

=== Unparsed text ===
Text between two pairs of double quotes is shown as it is written, without
formatting: ``""**not bold**""`` shows the asterisks.

=== Comments ===
Lines that start with a percent sign (%) are comments: they are neither shown
in the preview nor exported. Several lines become a comment when they stand
between two lines holding %%% each.

=== List of all entries ===
To get a list of all entries of the tag pane, search for "-" and click on the
"Date" column header to sort the results by date.)md");
}

// The fenced block keeps the line breaks and columns of the help text, which is inserted
// unchanged. It must hold no line of three backticks, as that would end the block early.
std::string command_line_options(const std::string& command_line_help) {
    std::string body = "```\n" + command_line_help;
    // The closing fence needs its own line. Help text without a final newline gets one, and text
    // that has one gets no second. Empty help text adds nothing, because the last character is
    // then the newline after the opening fence.
    if (!body.empty() && body.back() != '\n')
        body += '\n';
    body += "```";
    return section("Command line options", body);
}

// The fence preserves the indentation that gives YAML its nesting. The sample shows both styles:
// day 24 in braces on one line, day 25 as an indented block with a category whose one entry has
// the value null.
std::string data_format() {
    return section(
        "Data format",
        R"md(Dayleaf saves your journal in plain text files, one per month, in the journal
directory. Each file is named after its year and month with a ".txt"
extension (2024-05.txt holds May 2024). The files are written in the YAML
format and can be read and changed with any text editor while Dayleaf is
closed. A month with two days looks like this:

```
24: {text: "This is the entry of the 24th."}
25:
  Ideas: {Build a time machine: null}
  text: 'This is the entry of the 25th.

    It has two paragraphs.'
```

The numbers at the top level are the days of the month. Each day holds the key
"text" with the day's text and one key per category of the tag pane. A category
holds either nothing (null) or its entries, each followed by null.)md");
}

std::string questions() {
    return section("Questions",
                   R"md(If you have a question that this document does not answer, or an idea how to
make Dayleaf better, please get in touch: we are happy to help.)md");
}

std::string bugs() {
    // The blank that ends the first literal separates the link's name from BUG_URL and must
    // survive edits. Starting from a std::string lets + append text even if BUG_URL is a C string.
    return section("Bugs",
                   std::string(R"md(Dayleaf is written with care, but it may still contain bugs. If
something does not work as it should, please report it in the
[issue tracker )md") + BUG_URL +
                       R"md(] and tell us what you did, what you expected and
what happened instead. Thank you!)md");
}

}  // namespace

// Looked up at each call, so it follows the translations installed at that moment. get_help_text()
// does not include this title.
std::string get_help_title() {
    return _("Dayleaf Documentation");
}

std::string get_help_text(const std::string& command_line_help) {
    std::string doc = "\n";
    // The order of these calls is the order on the page. Each section ends with a blank line, so
    // one can be added or moved without further separators, as long as words such as "below" in
    // the texts stay true.
    doc += layout();
    doc += text();
    doc += format();
    doc += hashtags();
    doc += images_files_links();
    doc += entry_references();
    doc += templates();
    doc += search();
    doc += clouds();
    doc += spellcheck();
    doc += options();
    doc += save();
    doc += export_section();
    doc += sync();
    doc += portable_mode();
    doc += latex_to_pdf();
    doc += keyboard_shortcuts();
    doc += encryption();
    doc += dark_mode();
    doc += appearance_on_windows();
    doc += tips();
    // The one section built from the argument; the others take no input and change only with the
    // translations.
    doc += command_line_options(command_line_help);
    doc += data_format();
    doc += questions();
    doc += bugs();
    return doc;
}

}  // namespace dayleaf
