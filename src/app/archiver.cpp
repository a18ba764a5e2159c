/*
 * Compares the stored backup date with today, asks the user when it is too old, and leads from
 * there into the same backup() that can be called directly. The configuration links the two:
 * backup() stores the date that the next check reads. Without a window neither the reminder nor
 * the backup goes ahead, since both need the user's answer.
 */
#include "app/archiver.h"

#include <glib.h>

#include "app/journal.h"
#include "journal/backup.h"
#include "util/config.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"

namespace dayleaf {

Archiver::Archiver(Journal& journal) : journal_(journal) {}

Archiver::~Archiver() {
    // The pending idle callback holds a pointer to this object and must not run after it is gone.
    if (idle_ != 0)
        g_source_remove(idle_);
}

void Archiver::schedule_check_last_backup_date() {
    if (idle_ != 0)
        return;
    idle_ = g_idle_add(
        [](gpointer self) -> gboolean {
            auto* archiver = static_cast<Archiver*>(self);
            // Cleared before the check runs: returning G_SOURCE_REMOVE drops this source, so the
            // destructor must not remove it again, and a new check can be scheduled meanwhile.
            archiver->idle_ = 0;
            archiver->check_last_backup_date();
            return G_SOURCE_REMOVE;
        },
        this);
}

std::optional<long> Archiver::get_backup_age() {
    const Date today = Date::today();
    // With no stored date today is the default, so a first start yields age 0 and no reminder.
    const std::string stored = journal_.config().read("lastBackupDate", today.iso()).str();
    std::string error;
    std::optional<long> age = dayleaf::get_backup_age(stored, today, &error);
    if (!age) {
        log::error("Last backup date could not be read: " + error);
        return std::nullopt;
    }
    log::info("Last backup was made " + std::to_string(*age) + " days ago");
    return age;
}

void Archiver::check_last_backup_date() {
    std::optional<long> age = get_backup_age();
    if (!age || *age <= MAX_BACKUP_AGE || journal_.frame() == nullptr)
        return;
    log::warning("Last backup is older than 7 days.");
    const int answer = journal_.frame()->ask_backup_reminder(*age);
    if (answer == BACKUP_NOW) {
        backup();
    } else if (answer == NEVER_ASK_AGAIN) {
        // Takes the place of the real date until a successful backup() stores today's, from which
        // the age counts again. Any answer but these two changes nothing, so the next check asks
        // again.
        journal_.config().set("lastBackupDate", NEVER_BACKUP_DATE);
    }
}

bool Archiver::backup() {
    JournalWindow* window = journal_.frame();
    if (window == nullptr)
        return false;
    Config& config = journal_.config();
    // Looked up without storing the home directory: a cancelled backup leaves
    // the configuration as it was.
    const std::string folder = config.contains("lastBackupDir") ? config.get("lastBackupDir").str()
                                                                : journal_.dirs().user_home_dir;
    std::optional<std::string> path =
        window->choose_backup_file(folder, get_backup_file_name(journal_.title(), Date::today()));
    if (!path)
        return false;

    // Saved before the files are listed, so that unsaved edits and newly created month files get
    // into the archive.
    journal_.save_to_disk();
    const std::string& data_dir = journal_.dirs().data_dir;
    try {
        write_archive(*path, get_backup_files(data_dir), data_dir);
    } catch (const BackupError& e) {
        log::error(std::string("The backup could not be written: ") + e.what());
        journal_.show_message(
            std::string(_("The journal could not be backed up:")) + " " + e.what(), _("Backup"),
            true);
        return false;
    }
    log::info("The content has been backed up at " + *path);
    config.set("lastBackupDate", Date::today().iso());
    // Made absolute first, so that the remembered folder does not depend on the working directory.
    config.set("lastBackupDir", dirname(abspath(*path)));
    return true;
}

}  // namespace dayleaf
