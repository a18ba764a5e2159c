// A Disk for tests: passes every call to the real file system, except the
// calls a test has armed to fail with a system error number. A failing write
// or copy first writes half of its data, as a full disk does.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "journal/disk.h"

namespace dayleaf::testing {

class FaultDisk : public Disk {
  public:
    enum class Op {
        kList,
        kStat,
        kResolve,
        kRead,
        kWrite,
        kCopy,
        kLink,
        kRename,
        kRemove,
        kSyncDirectory
    };

    explicit FaultDisk(Disk& inner = real_disk()) : inner_(inner) {}

    // Makes calls of `op` on a path containing `path_part` fail with `code`:
    // the first `skip` of them succeed, then `times` fail (0: every one).
    void arm(Op op, int code, std::string path_part = "", int skip = 0, int times = 0) {
        faults_.push_back({op, code, std::move(path_part), skip, times});
    }
    // Makes reads of a path containing `path_part` return `text` instead of
    // the file's content, as a disk that lost the written data would.
    void corrupt_reads(std::string path_part, std::string text) {
        corrupt_part_ = std::move(path_part);
        corrupt_text_ = std::move(text);
    }
    void disarm() {
        faults_.clear();
        corrupt_part_.clear();
    }
    // Calls seen so far, per operation.
    int count(Op op) const { return counts_[static_cast<int>(op)]; }

    std::vector<std::string> list_directory(const std::string& directory) override {
        check(Op::kList, directory);
        return inner_.list_directory(directory);
    }
    std::optional<FileInfo> stat(const std::string& path) override {
        check(Op::kStat, path);
        return inner_.stat(path);
    }
    std::string resolve(const std::string& path) override {
        check(Op::kResolve, path);
        return inner_.resolve(path);
    }
    std::string read_file(const std::string& path, FileInfo* info = nullptr) override {
        check(Op::kRead, path);
        if (!corrupt_part_.empty() && path.find(corrupt_part_) != std::string::npos) {
            return corrupt_text_;
        }
        return inner_.read_file(path, info);
    }
    void create_file(const std::string& path, std::string_view data) override {
        if (int code = due(Op::kWrite, path)) {
            inner_.create_file(path, data.substr(0, data.size() / 2));
            throw DiskError(code, path);
        }
        inner_.create_file(path, data);
    }
    void copy_file(const std::string& from, const std::string& to, bool flush) override {
        if (int code = due(Op::kCopy, to)) {
            std::string data = inner_.read_file(from);
            inner_.create_file(to, data.substr(0, data.size() / 2));
            throw DiskError(code, to);
        }
        inner_.copy_file(from, to, flush);
    }
    void link_file(const std::string& from, const std::string& to) override {
        check(Op::kLink, to);
        inner_.link_file(from, to);
    }
    void rename(const std::string& from, const std::string& to) override {
        check(Op::kRename, from);
        inner_.rename(from, to);
    }
    void remove(const std::string& path) override {
        check(Op::kRemove, path);
        inner_.remove(path);
    }
    void sync_directory(const std::string& directory) override {
        check(Op::kSyncDirectory, directory);
        inner_.sync_directory(directory);
    }

  private:
    struct Fault {
        Op op;
        int code;
        std::string path_part;
        int skip;
        int times;
    };

    // The error number this call fails with, or 0.
    int due(Op op, const std::string& path) {
        ++counts_[static_cast<int>(op)];
        for (Fault& f : faults_) {
            if (f.op != op || path.find(f.path_part) == std::string::npos)
                continue;
            if (f.skip > 0) {
                --f.skip;
                continue;
            }
            if (f.times < 0)
                continue;
            if (f.times > 0 && --f.times == 0)
                f.times = -1;
            return f.code;
        }
        return 0;
    }
    void check(Op op, const std::string& path) {
        if (int code = due(op, path))
            throw DiskError(code, path);
    }

    Disk& inner_;
    std::vector<Fault> faults_;
    std::string corrupt_part_;
    std::string corrupt_text_;
    int counts_[10] = {};
};

}  // namespace dayleaf::testing
