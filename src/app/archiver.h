// Archiver: the journal's zip backups as the user meets them, the reminder at
// start-up when the last backup is old, and the backup itself (choose a file,
// save the journal, write the archive, remember date and folder).
//
// It asks the user through the window (JournalWindow's backup reminder and
// file chooser) and reports a failed archive in the message bar; the stored
// backup date and folder change only after an archive was written whole.
#pragma once

#include <optional>
#include <string>

namespace dayleaf {

class Journal;

class Archiver {
  public:
    // `journal` must outlive the archiver.
    explicit Archiver(Journal& journal);
    ~Archiver();
    Archiver(const Archiver&) = delete;
    Archiver& operator=(const Archiver&) = delete;

    // The reminder: when the last backup is more than MAX_BACKUP_AGE days
    // old, asks whether to back up now, next time or never again.
    void check_last_backup_date();
    // Runs check_last_backup_date once when the main loop is next idle.
    void schedule_check_last_backup_date();
    // Asks for the archive's file and writes it. True when an archive was
    // written.
    bool backup();

    // The days since the last backup (the stored date is read, storing today
    // when absent); nothing when the stored date cannot be read (logged).
    std::optional<long> get_backup_age();

  private:
    Journal& journal_;
    unsigned idle_ = 0;
};

}  // namespace dayleaf
