/*
 * Tests how a month file on disk is weighed against the Month held in memory, and how a freshly
 * read Month is merged into that one. Classification compares the file's kind, time and identity
 * with what the month remembers, and unsaved edits turn a change into a conflict. The merge takes
 * over days, time and identity, after which the same file must count as unchanged. Months are
 * built directly from values, so no real files are touched.
 */
#include "journal/outside_changes.h"

#include <gtest/gtest.h>

#include "journal/day.h"

namespace dayleaf {
namespace {

// The fraction .25 is exact in binary, as are the sums with 2 and 7 below, so times can be
// compared with == without rounding trouble.
constexpr double kRead = 1715612345.25;
const FileIdentity kFile{8, 1234, 40};

// The default identity matches the months below, so a row that passes only a time differs from
// them in nothing else.
FileInfo regular(double mtime, FileIdentity identity = kFile) {
    return {FileKind::kRegular, mtime, identity};
}

DayContent content(std::string text,
                   std::vector<std::pair<std::string, DayContent::Entries>> categories = {}) {
    DayContent c;
    c.text = std::move(text);
    c.categories = std::move(categories);
    return c;
}

TEST(OutsideChanges, WhatBecomesOfAChangedMonthFile) {
    Month read(2024, 5, {}, kRead);
    read.set_file_identity(kFile);
    Month edited(2024, 5, {}, kRead);
    edited.set_file_identity(kFile);
    edited.set_edited(true);
    Month in_memory(2024, 6);  // shown once, never read or written
    Month typed_into(2024, 6);
    // The edited flag alone separates this month from in_memory: the same file on disk gives
    // kConflict here and kChanged there.
    typed_into.set_edited(true);

    struct Case {
        const char* why;
        // Borrowed from the locals above; null stands for a month the journal does not hold.
        const Month* month;
        std::optional<FileInfo> on_disk;
        OutsideChange expected;
    };
    // Kind has to be decided before time: the link rows carry kRead + 2, which for a regular file
    // would mean kNew or kChanged, yet they expect kNone.
    const Case cases[] = {
        {"the file the journal read or wrote itself", &read, regular(kRead), OutsideChange::kNone},
        {"even with unsaved edits", &edited, regular(kRead), OutsideChange::kNone},
        {"rewritten later", &read, regular(kRead + 2), OutsideChange::kChanged},
        {"renamed over it, time kept", &read, regular(kRead, {8, 999, 40}),
         OutsideChange::kChanged},
        {"rewritten in place, time set back", &read, regular(kRead, {8, 1234, 41}),
         OutsideChange::kChanged},
        {"changed on both sides", &edited, regular(kRead + 2), OutsideChange::kConflict},
        {"a file for a month only shown so far", &in_memory, regular(kRead),
         OutsideChange::kChanged},
        {"a file for a month typed into but not saved", &typed_into, regular(kRead),
         OutsideChange::kConflict},
        {"a month the journal does not have", nullptr, regular(kRead), OutsideChange::kNew},
        {"removed: the month stays as it is", &read, std::nullopt, OutsideChange::kNone},
        {"a link is never followed", nullptr, FileInfo{FileKind::kLink, kRead + 2, {}},
         OutsideChange::kNone},
        {"a link in place of a read file", &read, FileInfo{FileKind::kLink, kRead + 2, {}},
         OutsideChange::kNone},
        {"a directory", nullptr, FileInfo{FileKind::kDirectory, kRead, {}},
         OutsideChange::kNotAFile},
        {"a pipe or device in place of a read file", &read, FileInfo{FileKind::kOther, kRead, {}},
         OutsideChange::kNotAFile},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classify_outside_change(c.month, c.on_disk), c.expected) << c.why;
    }
}

TEST(OutsideChanges, TakingTheNewVersionKeepsTheDaysInPlace) {
    Month month(2024, 5,
                {{1, content("stays")},
                 {2, content("old text", {{"Work", std::nullopt}})},
                 {3, content("removed outside")}},
                kRead);
    // Asking for a day creates it. Day 9 must show up neither among the changed days nor in the
    // month's content.
    month.get_day(9);  // visited, empty
    // Addresses and revisions are noted before the merge, since code holding a Day pointer relies
    // on the object surviving it.
    Day* kept = &month.get_day(1);
    Day* changed = &month.get_day(2);
    auto kept_revision = kept->revision();
    auto changed_revision = changed->revision();

    Month read(2024, 5,
               {{1, content("stays")},
                {2, content("new text", {{"Work", std::vector<std::string>{"Meeting"}}})},
                {4, content("added outside")}},
               kRead + 7);
    read.set_file_identity(FileIdentity{8, 77, 99});

    // Day 1 is equal on both sides and left out; 2 differs, 3 is missing from the new version and
    // 4 exists only there.
    EXPECT_EQ(take_month_content(month, read), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(&month.get_day(1), kept) << "days are changed where they are";
    EXPECT_EQ(&month.get_day(2), changed);
    EXPECT_EQ(kept->revision(), kept_revision) << "an unchanged day is not counted again";
    EXPECT_NE(changed->revision(), changed_revision);
    EXPECT_EQ(changed->content(),
              content("new text", {{"Work", std::vector<std::string>{"Meeting"}}}));
    EXPECT_TRUE(month.get_day(3).empty());
    EXPECT_EQ(month.get_day(4).text(), "added outside");
    // Days 3 and 9 exist empty in month but not in read, so content() has to pass over empty days
    // for this to hold.
    EXPECT_EQ(month.content(), read.content());
    EXPECT_EQ(month.mtime(), kRead + 7);
    EXPECT_EQ(month.file_identity(), (FileIdentity{8, 77, 99}));
    EXPECT_FALSE(month.edited()) << "the month equals its file";
    EXPECT_EQ(classify_outside_change(&month, regular(kRead + 7, {8, 77, 99})),
              OutsideChange::kNone);
}

// A legacy month file is rewritten in the new form at the next save, as when
// it is read at the start.
TEST(OutsideChanges, ALegacyMonthStaysMarkedForSaving) {
    Month month(2024, 5, {}, kRead);
    DayContent legacy = content("text");
    legacy.categories = {{"Tags", std::vector<std::string>{"work"}}};
    Month read(2024, 5, {{1, legacy}}, kRead + 1);
    // Without this precondition the last check would not show the flag coming from read.
    ASSERT_TRUE(read.edited()) << "reading migrated the day";
    take_month_content(month, read);
    EXPECT_TRUE(month.edited());
}

}  // namespace
}  // namespace dayleaf
