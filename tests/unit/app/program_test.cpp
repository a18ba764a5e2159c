/*
 * Points the logging setup at a scratch directory, sends output through the log functions, the
 * standard streams and GLib, and then reads the log file back to compare it line by line. A second
 * test asks for a path whose folder does not exist and expects an error text.
 */
#include "app/program.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <iostream>

#include "support/temp_dir.h"
#include "util/log.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace dayleaf {
namespace {

using testing::TempDir;

TEST(SetupLogging, EverythingReachesTheLogFileInTheRecordFormat) {
    TempDir dir;
    const std::string path = dir / "dayleaf.log";
    dir.write("dayleaf.log", "from the last run\n");
    std::string error;
    ASSERT_TRUE(setup_logging(path, &error)) << error;
    log::info("an information");
    log::warning("a warning");
    log::error("an error");
    log::debug("a debug record");
    std::cout << "printed\n";
    std::cerr << "complained\n";
    g_printerr("from GLib\n");
    // Has to come before the file is read. The record that follows must stay out of the file, or
    // the count below would be nine.
    reset_logging();
    log::info("after the reset");  // console only

    auto lines = unicode::splitlines(TempDir::read(path));
    // Five records and three raw lines. The text written beforehand is not among them, so the
    // setup starts the file afresh.
    ASSERT_EQ(lines.size(), 8u) << TempDir::read(path);
    const Regex record(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} (.*))");
    const char* expected[] = {
        "INFO     Writing log to file \"{path}\"",
        "INFO     an information",
        "WARNING  a warning",
        "ERROR    an error",
        "DEBUG    a debug record",
    };
    for (std::size_t i = 0; i < 5; ++i) {
        auto m = record.fullmatch(lines[i]);
        ASSERT_TRUE(m) << lines[i];
        EXPECT_EQ(m->str(1), unicode::replace_all(expected[i], "{path}", path));
    }
    EXPECT_EQ(lines[5], "printed");
    EXPECT_EQ(lines[6], "complained");
    EXPECT_EQ(lines[7], "from GLib");
}

TEST(SetupLogging, AnUnopenableFileIsReported) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(setup_logging(dir / "missing/dayleaf.log", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace dayleaf
