// What the program says about itself: name, version, descriptions, the roles
// of the project's web addresses, the credits and the desktop entry.
#pragma once

#include <string>
#include <vector>

#include "util/addresses.h"

namespace dayleaf::info {

inline constexpr char program_name[] = "Dayleaf";
inline constexpr char version[] = DAYLEAF_VERSION;

// "A Desktop Journal", translated.
std::string tagline();
// The description for the about dialog and the command-line help, translated.
std::string comments();
// Help of the command line's journal argument, translated.
std::string journal_path_help();

inline constexpr const char* url = HOMEPAGE_URL;
inline constexpr const char* downloads_url = DOWNLOADS_URL;
inline constexpr const char* donation_url = downloads_url;
inline constexpr char translation_url[] = "https://dayleaf.example.org/translations";
inline constexpr const char* bug_url = BUG_URL;
// The newest-version file the version check fetches.
inline constexpr const char* version_url = VERSION_URL;
inline constexpr char contributors_url[] = "https://dayleaf.example.org/contributors";
inline constexpr char discussion_url[] = "https://dayleaf.example.org/discussion";

std::vector<std::string> developers();
std::vector<std::string> artists();
// The legal notice line of the about dialog; the dialog itself names the
// licence (GNU GPL, version 2 or later).
inline constexpr char legal_notice[] = "Copyright \u00a9 The Dayleaf developers";

// The desktop entry the autostart option writes.
inline constexpr char desktop_file[] =
    "[Desktop Entry]\n"
    "Version=1.0\n"
    "Name=Dayleaf\n"
    "GenericName=Journal\n"
    "Comment=Daily journal with calendar, templates and keyword search\n"
    "Exec=dayleaf\n"
    "Icon=dayleaf\n"
    "Terminal=false\n"
    "Type=Application\n"
    "Categories=Office;\n"
    "StartupNotify=true\n";

}  // namespace dayleaf::info
