// The web addresses the program links to or loads, kept in one place so that
// moving the project (or mirroring the formula script) is a change here only.
#pragma once

namespace dayleaf {

// The project's home page.
inline constexpr char HOMEPAGE_URL[] = "https://dayleaf.example.org/";
// Where users report problems with the program.
inline constexpr char BUG_URL[] = "https://dayleaf.example.org/issues";
// The page that documents the markup language of day texts.
inline constexpr char MARKUP_DOCUMENTATION_URL[] = "https://dayleaf.example.org/markup";
// Where problems of the markup converter are reported; the converter is part
// of the program, so its reports go to the program's tracker.
inline constexpr char MARKUP_BUG_URL[] = "https://dayleaf.example.org/issues";
// The newest-version file: a line `version = "X.Y.Z"` names the newest release.
inline constexpr char VERSION_URL[] = "https://dayleaf.example.org/version.txt";
// Where new releases are downloaded.
inline constexpr char DOWNLOADS_URL[] = "https://dayleaf.example.org/downloads";
// The documentation of the strftime format codes of date formats.
inline constexpr char STRFTIME_HELP_URL[] = "https://man7.org/linux/man-pages/man3/strftime.3.html";
// The MathJax 3 script that HTML pages load when a text holds formulas and
// the program has no copy of its own (see local_mathjax_file).
inline constexpr char MATHJAX_WEB_FILE[] = "https://cdn.jsdelivr.net/npm/mathjax@3/es5/tex-svg.js";

}  // namespace dayleaf
