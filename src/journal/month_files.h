// Month files: one YAML document per month, YYYY-MM.txt in the journal
// directory, mapping day numbers to day content maps.
//
// Loading reads every month file of a directory. Saving writes each changed
// month with a protocol that never leaves a half-written month file: the new
// content goes to YYYY-MM.new.txt and is flushed to disk, read back and
// compared; a month file that someone else changed since it was read is kept
// as YYYY-MM.CONFLICT_BACKUP{mtime}.txt (flushed, with its name, before the
// month file is replaced); the old file gets the second name YYYY-MM.old.txt
// (a copy where the file system has no second names); then the new file is
// renamed over the old one (atomic), the directory is flushed so that the
// rename is on the disk when the save returns, and the second name is
// removed. A crash at any moment leaves the old or the new month file whole.
//
// A journal directory may come from someone else. Every file the protocol
// writes is created anew (a leftover regular file at a scratch name is removed
// first; a link or anything else there fails the save and is left alone), so
// nothing is ever written through a link. Only regular files are read; a
// named pipe, device, socket or directory at a month name is refused at once.
// A month file that is a symbolic link to a file with a month file's name is
// read and written through: the protocol runs in the target's directory and
// the link stays a link. A link to anything else is refused.
//
// All file access goes through a Disk (real_disk() unless a test passes its own).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "journal/disk.h"
#include "journal/month.h"

namespace dayleaf {

// A month file that cannot be loaded. Besides the message, which the log
// shows, it names the file, the line (1 and up; 0 when no line is to blame)
// and the reason in one line of its own, for a message to the user.
class MonthFileError : public std::runtime_error {
  public:
    MonthFileError(const std::string& message, std::string path = {}, int line = 0,
                   std::string reason = {})
        : std::runtime_error(message),
          path_(std::move(path)),
          line_(line),
          reason_(reason.empty() ? message : std::move(reason)) {}
    const std::string& path() const { return path_; }
    int line() const { return line_; }
    const std::string& reason() const { return reason_; }

  private:
    std::string path_;
    int line_;
    std::string reason_;
};

// The YAML of a month file is malformed; the message is the parser's.
class MonthFileSyntaxError : public MonthFileError {
  public:
    using MonthFileError::MonthFileError;
};

// A month file cannot be read.
class MonthFileReadError : public MonthFileError {
  public:
    using MonthFileError::MonthFileError;
};

// Well-formed YAML that holds no month: not UTF-8, not a mapping of day
// numbers to day maps, a day without "text", a day that does not exist, a
// key given twice (a day, a day's text or a category: keeping either copy
// would drop the other at the next save), or a value of a kind the journal
// does not store.
class MonthFileContentError : public MonthFileError {
  public:
    using MonthFileError::MonthFileError;
};

// A month could not be saved; the month file is untouched or whole.
class MonthFileWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A month file that someone else changed since the journal read or wrote it,
// kept as a conflict copy before the journal's version replaced it.
struct ConflictCopy {
    std::string month_key;   // "YYYY-MM"
    std::string month_path;  // the month file, now holding the journal's version
    std::string copy_path;   // the other version
};

struct JournalFile {
    std::string path;
    int year;
    int month;
};

// The month files of a directory, by ascending name. Every other name is
// logged at debug level. Throws DiskError when the directory cannot be listed.
std::vector<JournalFile> get_journal_files(const std::string& directory, Disk& disk = real_disk());

// Every month file of the directory, by month key. Throws
// MonthFileSyntaxError or MonthFileReadError (after logging them; the program
// cannot go on with a journal it cannot read) and MonthFileContentError.
MonthMap load_all_months_from_disk(const std::string& directory, Disk& disk = real_disk());

// Writes every edited month (every month with saveas) with the write protocol,
// in the map's order. Returns whether at least one file was written. The first
// failure ends the loop and is thrown (DiskError or MonthFileWriteError); the
// months not yet written keep their mark. With `conflicts`, it receives the
// conflict copy of every month written over someone else's change.
bool save_months_to_disk(MonthMap& months, const std::string& directory, bool saveas = false,
                         Disk& disk = real_disk(), std::vector<ConflictCopy>* conflicts = nullptr);

// Writes one month with the write protocol; false when there was nothing to
// write (no non-empty day and no month file). With `conflicts`, it receives
// the conflict copy when the month file was written over someone else's
// change.
bool write_month(Month& month, const std::string& directory, Disk& disk = real_disk(),
                 std::vector<ConflictCopy>* conflicts = nullptr);

// The YAML text of a month's content: block style, day numbers ascending,
// "text" and categories by code point, every string written so that a YAML 1.1
// reader reads it back as that same string.
std::string emit_month_content(const MonthContent& content);
// The same text written by libyaml's emitter, which emit_month_content calls
// only for what its own writer leaves (the two give the same bytes).
std::string emit_month_content_with_libyaml(const MonthContent& content);

// The content of a month file's text. `name` only goes into messages and the
// errors' path. Throws MonthFileSyntaxError and MonthFileContentError, both
// with the line at fault.
MonthContent parse_month_content(std::string_view data, int year, int month,
                                 const std::string& name = "<month file>");

// Whether a YAML 1.1 reader (or a YAML 1.2 core schema reader) resolves this
// plain scalar to something other than a string: bool, int, float, null,
// timestamp, merge key or value key.
bool resolves_to_non_string(std::string_view plain);

// Whether the file at a month's name (`on_disk`, its link not followed) is
// another than the one the month was last read from or written to: its
// modification time or its identity differ. A month never read or written
// has no file of its own.
bool changed_on_disk(const Month& month, const FileInfo& on_disk);

// Reads one month file as opening the journal does, without ending anything:
// throws MonthFileReadError, MonthFileSyntaxError or MonthFileContentError
// (after logging them). The month's time and identity are those of the file
// that was read.
std::unique_ptr<Month> read_month_file(const JournalFile& file, Disk& disk = real_disk());

// The modification time as a conflict copy's name shows it: the shortest
// decimal form that reads back to the same double, always with a fraction.
std::string format_mtime(double mtime);

}  // namespace dayleaf
