// Zip backups of a journal directory, and the date rules of the backup
// reminder. Nothing here shows anything: the archiver of the user interface
// asks for the file and reports failures.
//
// An archive holds every regular file below the journal directory, at any
// depth, except names ending in "~" (editor copies) and names containing
// "Dayleaf-Backup" (earlier backups kept there). Entries are named by their
// path relative to the journal directory with "/" between the parts,
// deflate-compressed. Symbolic links and special files are never followed or
// read: a journal directory may come from someone else.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "journal/disk.h"
#include "util/date.h"

namespace dayleaf {

// Form of the stored backup date (lastBackupDate).
inline constexpr char DATE_FORMAT[] = "%Y-%m-%d";
// The reminder comes when the last backup is more days old than this.
inline constexpr long MAX_BACKUP_AGE = 7;
// Answers of the reminder dialog.
inline constexpr int BACKUP_NOW = 100;
inline constexpr int ASK_NEXT_TIME = 200;
inline constexpr int NEVER_ASK_AGAIN = 300;
// Stored after "Never ask again": a date that is never old.
inline constexpr char NEVER_BACKUP_DATE[] = "9999-12-31";

// An archive could not be written; the message says why (path and system
// error). Nothing is left under the archive's name.
class BackupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "Dayleaf-Backup-{title}-{date}.zip", or "Dayleaf-Backup-{date}.zip" for the
// default journal, whose title is "data".
std::string get_backup_file_name(const std::string& journal_title, const Date& today);

// Every file that belongs in a backup of `directory`, as absolute paths, in
// walking order: a directory's files by name, then its subdirectories by
// name. Throws BackupError when the directory cannot be read.
std::vector<std::string> get_backup_files(const std::string& directory);

// Writes a deflate zip at `archive_path` holding `files`, each under its path
// with `base_dir` cut off the front (and no leading separator). The archive
// is written beside the target under a temporary name, flushed to the
// storage device and renamed into place only when complete, so a failed
// backup never leaves a broken archive (or destroys an older one) under that
// name. The archive is readable by its owner only, like the month files.
// Throws BackupError.
void write_archive(const std::string& archive_path, const std::vector<std::string>& files,
                   const std::string& base_dir, Disk& disk = real_disk());

// The days from the stored backup date's midnight to now (negative for a
// date in the future); nothing when the text is no date in DATE_FORMAT, with
// the reason in `error`.
std::optional<long> get_backup_age(std::string_view stored_date, const Date& today,
                                   std::string* error = nullptr);

}  // namespace dayleaf
