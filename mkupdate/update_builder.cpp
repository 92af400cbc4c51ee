// Building an update file: scan both trees, plan the changes, write the decompressed layout
// (header, records, data) to a scratch file beside the output, pack it, and only then move the
// packed file into place.
#include "mkupdate/update_builder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "applier/update_format.h"
#include "lh5/encoder.h"
#include "mkupdate/ascii_lower.h"
#include "mkupdate/cp437.h"
#include "mkupdate/dos_time.h"
#include "mkupdate/file_bytes.h"
#include "mkupdate/patch_builder.h"
#include "mkupdate/update_plan.h"

namespace mkupdate {
namespace {

namespace fs = std::filesystem;

// Streams up to this size are packed with the optimal parse, whatever the options (about 15 MB/s
// on update streams: 0.06 s for the gcc tree's 1 MB; gcc tree 179271 -> 172640 bytes,
// python3.11-doc 71597 -> 68719, libssl3 590446 -> 587389). Beyond it the gain is small for the
// time (postgresql-15's 7.5 MB stream: 0.05% for 0.15 s more).
constexpr uint64_t kPackOptimalUpTo = uint64_t(4) << 20;
// Streams up to this size, or any with --best, are packed with the deep search too (up to 1 MiB:
// gcc tree 171317 bytes, but at twice the build time of the lazy parse; libssl3 584514).
constexpr uint64_t kPackDeepUpTo = uint64_t(256) << 10;

// Removes a scratch file unless it was kept.
class ScratchFile {
public:
    // Takes only the path. The file is created later by whoever writes there, so the destructor
    // may find nothing to remove.
    explicit ScratchFile(fs::path path) : path_(std::move(path)) {}
    ~ScratchFile() {
        if (!kept_) {
            // The error_code overload does not throw, which a destructor must not do.
            std::error_code ec;
            fs::remove(path_, ec);
        }
    }
    const fs::path &path() const { return path_; }
    // Called once the file has been renamed away, when the scratch name no longer belongs to this
    // object.
    void keep() { kept_ = true; }

private:
    fs::path path_;
    bool kept_ = false;
};

// Closes the stream on early exits. The result of fclose is dropped here, so finish closes the
// file itself, where a failure can still be reported.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

// The decompressed layout, written front to back; offsets are counted as it goes.
class StreamWriter {
public:
    bool open(const fs::path &path, std::string &error) {
        file_.reset(std::fopen(path.c_str(), "wb"));
        if (!file_) return fail(path.string() + ": " + std::strerror(errno), error);
        path_ = path;
        // Holds the header's place with zeros, because the record count is known only at the end.
        // It goes through put, so offset_ already stands at kHeaderSize when the first record is
        // written.
        uint8_t header[applier::kHeaderSize] = {};
        return put(header, sizeof header, error);
    }

    // After finish this is still the size of the whole stream, since the real header overwrites
    // the zeros without passing through put.
    uint64_t offset() const { return offset_; }

    // Every byte that lengthens the stream must go through here, or the record offsets would drift
    // from the real file positions. Zero bytes succeed without touching the file.
    bool put(const void *bytes, size_t n, std::string &error) {
        if (n && std::fwrite(bytes, 1, n, file_.get()) != n)
            return fail(path_.string() + ": " + std::strerror(errno), error);
        offset_ += n;
        return true;
    }

    // Writes a record whose data of dataSize bytes follows; sets its nextRecordOffset.
    bool putRecord(applier::UpdateRecord record, uint64_t dataSize, std::string &error) {
        // Summed in 64 bits, so that a total past 4294967295 is caught by the check below instead
        // of wrapping in the 32-bit field. The caller must follow up with exactly dataSize bytes,
        // or the next record will not start where this one says.
        uint64_t next = offset_ + applier::kRecordSize + dataSize;
        if (next > UINT32_MAX) return fail("the update would pass 4 GiB once unpacked", error);
        // Tested before counting: with 65534 records written one more is accepted, with 65535 it
        // is refused. This is what makes the 16-bit cast in finish lossless.
        if (records_ == UINT16_MAX)
            return fail("the update would need more than 65535 records", error);
        record.nextRecordOffset = static_cast<uint32_t>(next);
        uint8_t bytes[applier::kRecordSize];
        applier::StoreRecord(record, bytes);
        ++records_;
        return put(bytes, sizeof bytes, error);
    }

    // Writes the header in front and closes the file.
    bool finish(applier::UpdateFileHeader header, std::string &error) {
        header.recordCount = static_cast<uint16_t>(records_);
        uint8_t bytes[applier::kHeaderSize];
        applier::StoreHeader(header, bytes);
        // The order matters: seek back, overwrite the zeros, then close. fclose flushes what is
        // still buffered, so a full disk may show only here. release gives up ownership first, so
        // that the deleter does not close the file a second time.
        if (std::fseek(file_.get(), 0, SEEK_SET) != 0 ||
            std::fwrite(bytes, 1, sizeof bytes, file_.get()) != sizeof bytes ||
            std::fclose(file_.release()) != 0)
            return fail(path_.string() + ": " + std::strerror(errno), error);
        return true;
    }

private:
    // Returns false so that callers can set the message and leave in one statement.
    static bool fail(std::string message, std::string &error) {
        error = std::move(message);
        return false;
    }

    std::unique_ptr<std::FILE, FileCloser> file_;
    fs::path path_;
    uint64_t offset_ = 0;
    unsigned records_ = 0;
};

void copyName(char *field, const std::string &name) {
    std::memset(field, 0, applier::kNameField + 1);
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), applier::kNameField - 1));
}

// Starts from an all-zero record, so sizes, checksums, dates and the backup name stay zero unless
// the caller sets them. Deletes and directory changes use it as it is. Old and new name are equal:
// no record made here renames a file.
applier::UpdateRecord recordFor(applier::OpType op, const std::string &name) {
    applier::UpdateRecord r{};
    r.opType = op;
    copyName(r.oldName, name);
    copyName(r.newName, name);
    return r;
}

// Both callers pass the entry of the new tree, so a patched file carries the new file's time, not
// the old one's.
void stamp(applier::UpdateRecord &r, const TreeEntry &entry) {
    DosStamp s = toDosStamp(entry.modified);
    r.writeDate = s.date;
    r.writeTime = s.time;
}

std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string nameOf(const std::string &path) { return path.substr(path.rfind('/') + 1); }

std::string extensionOf(const std::string &path) {
    std::string name = nameOf(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : lowerAscii(name.substr(dot));
}

// A name APPLIER's search never finds: on this machine, a name beginning with ".".
bool hiddenName(const std::string &path) { return nameOf(path)[0] == '.'; }

// Shows files and bytes done on a terminal, at most a few times a second.
class Progress {
public:
    Progress(bool enabled, uint64_t totalBytes, size_t totalFiles)
        : enabled_(enabled),
          totalBytes_(totalBytes),
          totalFiles_(totalFiles),
          start_(std::chrono::steady_clock::now()) {}
    // Wipes the progress line, so that later output starts on a clean one; if nothing was drawn,
    // nothing is sent to the terminal.
    ~Progress() {
        if (shown_) std::fputs("\r\033[K", stderr);
    }
    // Called once for each finished file. The counts grow even when the call draws nothing, so the
    // next line drawn is right.
    void advance(uint64_t bytes) {
        bytesDone_ += bytes;
        ++filesDone_;
        if (!enabled_) return;
        auto now = std::chrono::steady_clock::now();
        // At most one line per 200 ms, that is five a second. A file finished within the interval
        // is counted but not shown.
        if (now - lastShown_ < std::chrono::milliseconds(200)) return;
        lastShown_ = now;
        // The rate is the average since construction, not the speed of the last file.
        double seconds = std::chrono::duration<double>(now - start_).count();
        std::fprintf(stderr, "\r\033[K%zu/%zu files, %.1f of %.1f MB, %.1f MB/s", filesDone_,
                     totalFiles_, bytesDone_ / 1e6, totalBytes_ / 1e6,
                     seconds > 0 ? bytesDone_ / 1e6 / seconds : 0.0);
        shown_ = true;
    }

private:
    bool enabled_;
    uint64_t totalBytes_;
    size_t totalFiles_;
    std::chrono::steady_clock::time_point start_, lastShown_{};
    uint64_t bytesDone_ = 0;
    size_t filesDone_ = 0;
    bool shown_ = false;
};

class Builder {
public:
    Builder(const BuildOptions &options, BuildReport &report, std::vector<std::string> &errors)
        : options_(options), report_(report), errors_(errors) {}

    bool run(const fs::path &oldDir, const fs::path &newDir, const fs::path &output) {
        std::string error;
        if (!scanTree(oldDir, old_, error) || !scanTree(newDir, new_, error)) return fault(error);
        leaveOutCaseCollisions();
        if (!checkUnfit() || !checkOptions()) return false;
        std::vector<PlannedChange> plan;
        if (!planUpdate(old_, new_, plan, error)) return fault(error);
        if (!checkBackupNames(plan) || !pairRenames(plan)) return false;

        if (!checkOutput(output)) return false;

        // Written beside the output and renamed over it once whole; errors name the output, not
        // the scratch files.
        fs::path dir = output.parent_path().empty() ? fs::path(".") : output.parent_path();
        std::string base = output.filename().string();
        ScratchFile stream(dir / ("." + base + ".stream." + std::to_string(::getpid())));
        ScratchFile packed(dir / ("." + base + ".packed." + std::to_string(::getpid())));
        auto named = [&](std::string message) {
            for (const fs::path *scratch : {&stream.path(), &packed.path()}) {
                std::string s = scratch->string();
                for (size_t at; (at = message.find(s)) != std::string::npos;)
                    message.replace(at, s.size(), output.string());
            }
            return fault(message);
        };
        if (!writer_.open(stream.path(), error)) return named(error);
        if (!writeChanges(plan)) return false;
        if (!writer_.finish(header(), error)) return named(error);
        report_.streamBytes = writer_.offset();
        const uint64_t size = report_.streamBytes;
        const bool best = options_.bestCompression;
        const lh5::Options pack{.best = best || size <= kPackOptimalUpTo,
                                .deep = best || size <= kPackDeepUpTo};
        if (!lh5::PackFile(stream.path().string(), packed.path().string(), pack, &error))
            return named(error);
        // Checked again right before the rename: the output may have changed while we packed.
        if (!checkOutput(output)) return false;
        std::error_code ec;
        fs::rename(packed.path(), output, ec);
        if (ec) return fault(output.string() + ": " + ec.message());
        packed.keep();
        report_.fileBytes = fs::file_size(output, ec);
        return true;
    }

private:
    // Appends instead of overwriting, so a check can carry on after a failure and report several
    // problems at once.
    bool fault(std::string message) {
        errors_.push_back(std::move(message));
        return false;
    }

    // An output that exists must be a regular file and none of the inputs (same device and inode):
    // renaming the result over a device node, a directory or an input file would destroy it.
    bool checkOutput(const fs::path &output) {
        struct stat out;
        // lstat looks at the name itself, so a symbolic link at the output is refused as not
        // regular instead of being replaced. When lstat fails, the output is taken as not there
        // yet.
        if (::lstat(output.c_str(), &out) != 0) return true;
        if (!S_ISREG(out.st_mode))
            return fault(output.string() + ": exists and is not a regular file; not replaced");
        for (const Tree *tree : {&old_, &new_}) {
            for (const auto &[path, entry] : tree->entries) {
                struct stat in;
                // Device and inode are compared because paths can differ for one file: this also
                // catches a hard link or another spelling of the path. An input that has vanished
                // since the scan simply does not match.
                if (::lstat((tree->root / path).c_str(), &in) == 0 && in.st_dev == out.st_dev &&
                    in.st_ino == out.st_ino)
                    return fault(output.string() + ": is the input file " +
                                 (tree->root / path).string() + "; not replaced");
            }
        }
        return true;
    }

    // Names that differ only by ASCII case are one name to APPLIER when one of them is still to
    // be made: it finds names exactly first, then without regard to case, so a new file or
    // directory would land on the other. A pair that the old tree holds already (both spelt
    // exactly so) is safe. Of a pair, the one to be made is unfit, with everything below it (the
    // second in byte order when both are); pairs below it are not named again.
    void leaveOutCaseCollisions() {
        auto inOld = [&](const std::string &path) {
            auto there = old_.entries.find(path);
            return there != old_.entries.end() && there->second.kind == new_.entries.at(path).kind;
        };
        std::vector<std::string> leftOut;
        auto leftOutHolds = [&](const std::string &path) {
            return std::any_of(leftOut.begin(), leftOut.end(), [&](const std::string &d) {
                return path == d || (path.size() > d.size() && path.compare(0, d.size(), d) == 0 &&
                                     path[d.size()] == '/');
            });
        };
        std::map<std::string, std::string> seen;  // lower-case path -> the path that has it
        for (const auto &[path, entry] : new_.entries) {
            if (leftOutHolds(path)) continue;
            auto [it, fresh] = seen.emplace(lowerAscii(path), path);
            if (fresh) continue;
            std::string earlier = it->second;
            it->second = path;
            if (leftOutHolds(earlier) || (inOld(earlier) && inOld(path))) continue;
            bool laterThere = inOld(path);
            const std::string &out = laterThere ? earlier : path;
            const std::string &other = laterThere ? path : earlier;
            new_.unfit.push_back({out, "its name differs only by case from " +
                                           (new_.root / other).string() +
                                           ", and applier would take the one for the other"});
            leftOut.push_back(out);
            if (!laterThere) it->second = earlier;
        }
        std::erase_if(new_.entries, [&](const auto &entry) { return leftOutHolds(entry.first); });
    }

    // Goes through both trees to the end before answering, so the user sees all unfit entries in
    // one run. With skipUnfit they move to the report and do not stop the build.
    bool checkUnfit() {
        bool fine = true;
        for (const Tree *tree : {&old_, &new_}) {
            for (const UnfitEntry &u : tree->unfit) {
                std::string where = (tree->root / u.path).string();
                if (options_.skipUnfit) {
                    report_.skipped.push_back({where, u.reason});
                } else {
                    errors_.push_back(where + ": " + u.reason);
                    fine = false;
                }
            }
        }
        return fine;
    }

    bool checkOptions() {
        std::optional<std::string> ext = utf8ToCp437(options_.backupExtension);
        // An empty extension would make the backup name equal to the file's own name; a separator
        // or colon would point it to another place.
        if (!ext || ext->empty() || ext->find_first_of("\\/:") != std::string::npos)
            return fault("backup extension '" + options_.backupExtension +
                         "' cannot be part of a file name");
        // Kept in code page 437, the encoding of the update names it is appended to.
        backupExtension_ = *ext;
        return true;
    }

    // A backup name must fit its field and must not be the name of a file of either tree:
    // applying the update deletes whatever has the backup name before the old file moves there.
    bool checkBackupNames(const std::vector<PlannedChange> &plan) {
        if (options_.deleteBackup) return true;  // no backup name is written
        std::set<std::string> taken = takenNames();
        bool fine = true;
        for (const PlannedChange &c : plan) {
            if (c.kind != PlannedChange::Update || hiddenName(c.path)) continue;
            std::string backup = old_.entries.at(c.path).updateName + backupExtension_;
            if (backup.size() > kMaxUpdateName) {
                fine = fault((old_.root / c.path).string() +
                             ": backup name longer than 127 characters");
            } else if (taken.count(lowerAscii(backup))) {
                fine = fault((old_.root / c.path).string() + ": its backup name " +
                             cp437ToUtf8(backup) +
                             " is taken by a file of the tree; choose another --backup-ext");
            }
        }
        return fine;
    }

    // Names the backup of a changed file must not take: every name of either tree, in lower case.
    std::set<std::string> takenNames() const {
        std::set<std::string> taken;
        for (const Tree *tree : {&old_, &new_})
            for (const auto &[path, entry] : tree->entries)
                taken.insert(lowerAscii(entry.updateName));
        return taken;
    }

    // A file deleted and a file added in one folder, with close contents, go as one patch record
    // whose new name is the added file's: the patch is sent instead of the whole file. Left
    // unpaired: hidden old files (the search never finds them), names that differ only by case
    // (the new name would land on the old file), new names that another spelling of an old name
    // holds, hidden new names, and pairs whose backup name is taken. Among the deleted files of the
    // folder with the added file's extension, the one nearest in size is tried, within a factor of
    // two.
    bool pairRenames(std::vector<PlannedChange> &plan) {
        std::set<std::string> oldNames, taken = takenNames();
        for (const auto &[path, entry] : old_.entries) oldNames.insert(lowerAscii(path));
        std::map<std::string, std::vector<size_t>> deletedIn;  // folder -> indexes in plan
        for (size_t i = 0; i < plan.size(); ++i)
            if (plan[i].kind == PlannedChange::Delete && !hiddenName(plan[i].path))
                deletedIn[folderOf(plan[i].path)].push_back(i);
        std::vector<bool> paired(plan.size(), false);
        std::vector<PlannedChange> renames;
        std::string error;
        for (size_t i = 0; i < plan.size(); ++i) {
            const PlannedChange &added = plan[i];
            // A hidden new name would not be found up to date by a rerun.
            if (added.kind != PlannedChange::Add || hiddenName(added.path) ||
                oldNames.count(lowerAscii(added.path)))
                continue;
            auto folder = deletedIn.find(folderOf(added.path));
            if (folder == deletedIn.end()) continue;
            uint64_t size = new_.entries.at(added.path).size;
            std::optional<size_t> best;
            uint64_t bestDistance = 0;
            for (size_t j : folder->second) {
                uint64_t other = old_.entries.at(plan[j].path).size;
                uint64_t distance = other > size ? other - size : size - other;
                if (paired[j] || extensionOf(plan[j].path) != extensionOf(added.path) ||
                    other > 2 * size + 64 || size > 2 * other + 64 ||
                    (best && distance >= bestDistance))
                    continue;
                best = j;
                bestDistance = distance;
            }
            if (!best) continue;
            const std::string &from = plan[*best].path;
            std::string backup = old_.entries.at(from).updateName + backupExtension_;
            if (backup.size() > kMaxUpdateName || taken.count(lowerAscii(backup)) ||
                lowerAscii(from) == lowerAscii(added.path))
                continue;
            FileBytes oldBytes, newBytes;
            if (!oldBytes.open(old_.root / from, error) ||
                !newBytes.open(new_.root / added.path, error))
                return fault(error);
            std::vector<uint8_t> patch = buildPatch(oldBytes.bytes(), newBytes.bytes());
            if (patch.size() * 100 >
                newBytes.bytes().size() * uint64_t(options_.addThresholdPercent))
                continue;
            taken.insert(lowerAscii(backup));
            paired[i] = paired[*best] = true;
            renames.push_back({PlannedChange::Rename, added.path, from});
            renamePatches_[added.path] = std::move(patch);
        }
        // The renames go with the other patch records, before any deletion.
        std::vector<PlannedChange> reordered;
        size_t firstOther = 0;
        while (firstOther < plan.size() && plan[firstOther].kind == PlannedChange::Update)
            reordered.push_back(plan[firstOther++]);
        reordered.insert(reordered.end(), renames.begin(), renames.end());
        for (size_t i = firstOther; i < plan.size(); ++i)
            if (!paired[i]) reordered.push_back(plan[i]);
        plan = std::move(reordered);
        return true;
    }

    // Leaves recordCount at zero; finish sets it. A title or password that is present but empty
    // still sets its flag.
    applier::UpdateFileHeader header() const {
        applier::UpdateFileHeader h{};
        if (options_.title) {
            h.flags |= applier::ShowTitle;
            // Copies at most kTitleField - 1 bytes into a zeroed field, so a longer title is cut
            // and the last byte stays NUL.
            std::memcpy(h.title, options_.title->data(),
                        std::min<size_t>(options_.title->size(), applier::kTitleField - 1));
        }
        if (options_.password) {
            h.flags |= applier::AskPassword;
            // Stops one byte short of the field like the title; bytes past the end of the password
            // stay zero and are not encoded.
            for (size_t i = 0; i < options_.password->size() && i < applier::kPasswordField - 1;
                 ++i)
                h.password[i] = static_cast<char>(
                    applier::EncodePasswordByte(static_cast<uint8_t>((*options_.password)[i])));
        }
        if (options_.deleteBackup) h.flags |= applier::DeleteBackup;
        if (options_.verifyFirst) h.flags |= applier::VerifyFirst;
        if (options_.searchSubdirectories) h.flags |= applier::SearchSubdirectories;
        return h;
    }

    bool writeChanges(const std::vector<PlannedChange> &plan) {
        uint64_t totalBytes = 0;
        size_t totalFiles = 0;
        for (const PlannedChange &c : plan) {
            if (c.kind == PlannedChange::Update || c.kind == PlannedChange::Add ||
                c.kind == PlannedChange::Rename) {
                totalBytes +=
                    (c.kind == PlannedChange::Update ? old_ : new_).entries.at(c.path).size;
                ++totalFiles;
            }
        }
        Progress progress(options_.progress, totalBytes, totalFiles);
        std::string error;
        for (const PlannedChange &c : plan) {
            bool ok = true;
            switch (c.kind) {
                case PlannedChange::Update: {
                    // A changed file whose patch does not pay, or that APPLIER's search cannot
                    // find, is sent whole in its place: one add, which APPLIER writes beside the
                    // old file and renames over it, so that the old content stays until the new
                    // is whole (a delete and an add would lose it when the add fails).
                    bool patched = false;
                    bool hidden = hiddenName(c.path);
                    ok = hidden || writeUpdate(c.path, patched, error);
                    if (ok && !patched) {
                        ok = writeAdd(c.path, error);
                        ++(hidden ? report_.hiddenWhole : report_.replacedWhole);
                    }
                    progress.advance(new_.entries.at(c.path).size);
                    break;
                }
                case PlannedChange::Rename:
                    ok = writeRename(c, error);
                    progress.advance(new_.entries.at(c.path).size);
                    break;
                case PlannedChange::Delete: ok = writeDeletes({c.path}, error); break;
                case PlannedChange::DeleteDirectory:
                    ok = writer_.putRecord(
                        recordFor(applier::OpDeleteDirectory, old_.entries.at(c.path).updateName),
                        0, error);
                    ++report_.directoriesDeleted;
                    break;
                case PlannedChange::AddDirectory:
                    ok = writer_.putRecord(
                        recordFor(applier::OpAddDirectory, new_.entries.at(c.path).updateName), 0,
                        error);
                    ++report_.directoriesAdded;
                    break;
                case PlannedChange::Add:
                    ok = writeAdd(c.path, error);
                    progress.advance(new_.entries.at(c.path).size);
                    break;
            }
            if (!ok) return fault(error);
        }
        return true;
    }

    // Counts a path only after its record is written, and stops at the first that fails.
    bool writeDeletes(const std::vector<std::string> &paths, std::string &error) {
        for (const std::string &path : paths) {
            if (!writer_.putRecord(recordFor(applier::OpDelete, old_.entries.at(path).updateName),
                                   0, error))
                return false;
            ++report_.deleted;
        }
        return true;
    }

    bool writeUpdate(const std::string &path, bool &patched, std::string &error) {
        FileBytes oldBytes, newBytes;
        if (!oldBytes.open(old_.root / path, error) || !newBytes.open(new_.root / path, error))
            return false;
        std::vector<uint8_t> patch = buildPatch(oldBytes.bytes(), newBytes.bytes());
        patched =
            patch.size() * 100 <= newBytes.bytes().size() * uint64_t(options_.addThresholdPercent);
        if (!patched) return true;
        const TreeEntry &entry = old_.entries.at(path);
        applier::UpdateRecord r = recordFor(applier::OpUpdate, entry.updateName);
        // With DeleteBackup no backup is wanted: an empty name makes APPLIER take none, and keeps
        // the name's bytes out of the stream.
        if (!options_.deleteBackup) copyName(r.backupName, entry.updateName + backupExtension_);
        r.oldChecksum = applier::ContentChecksum(0, oldBytes.bytes().data(),
                                                 static_cast<uint32_t>(oldBytes.bytes().size()));
        r.newChecksum = applier::ContentChecksum(0, newBytes.bytes().data(),
                                                 static_cast<uint32_t>(newBytes.bytes().size()));
        stamp(r, new_.entries.at(path));
        ++report_.updated;
        return writer_.putRecord(r, patch.size(), error) &&
               writer_.put(patch.data(), patch.size(), error);
    }

    // One patch record from the old name to the new. It always names a backup (with DeleteBackup
    // it is removed at once): APPLIER drops the old name only when the old file was to move there.
    bool writeRename(const PlannedChange &c, std::string &error) {
        FileBytes oldBytes, newBytes;
        if (!oldBytes.open(old_.root / c.from, error) || !newBytes.open(new_.root / c.path, error))
            return false;
        const std::vector<uint8_t> &patch = renamePatches_.at(c.path);
        const std::string &from = old_.entries.at(c.from).updateName;
        applier::UpdateRecord r = recordFor(applier::OpUpdate, from);
        copyName(r.newName, new_.entries.at(c.path).updateName);
        copyName(r.backupName, from + backupExtension_);
        r.oldChecksum = applier::ContentChecksum(0, oldBytes.bytes().data(),
                                                 static_cast<uint32_t>(oldBytes.bytes().size()));
        r.newChecksum = applier::ContentChecksum(0, newBytes.bytes().data(),
                                                 static_cast<uint32_t>(newBytes.bytes().size()));
        stamp(r, new_.entries.at(c.path));
        ++report_.updated;
        ++report_.renamesPaired;
        return writer_.putRecord(r, patch.size(), error) &&
               writer_.put(patch.data(), patch.size(), error);
    }

    bool writeAdd(const std::string &path, std::string &error) {
        FileBytes bytes;
        if (!bytes.open(new_.root / path, error)) return false;
        const TreeEntry &entry = new_.entries.at(path);
        applier::UpdateRecord r = recordFor(applier::OpAdd, entry.updateName);
        // Taken from the bytes just opened, not from the size seen by the scan, so that size,
        // checksum and data describe the same content.
        r.newSize = static_cast<uint32_t>(bytes.bytes().size());
        r.newChecksum = applier::ContentChecksum(0, bytes.bytes().data(), r.newSize);
        stamp(r, entry);
        ++report_.added;
        return writer_.putRecord(r, r.newSize, error) &&
               writer_.put(bytes.bytes().data(), r.newSize, error);
    }

    const BuildOptions &options_;
    BuildReport &report_;
    std::vector<std::string> &errors_;
    Tree old_, new_;
    std::string backupExtension_;
    std::map<std::string, std::vector<uint8_t>> renamePatches_;  // by the new path
    StreamWriter writer_;
};

}  // namespace

bool buildUpdate(const fs::path &oldDir, const fs::path &newDir, const fs::path &output,
                 const BuildOptions &options, BuildReport &report,
                 std::vector<std::string> &errors) {
    // The report starts afresh on each call, but errors is not cleared: messages already in it
    // stay, and new ones follow them.
    report = BuildReport{};
    return Builder(options, report, errors).run(oldDir, newDir, output);
}

}  // namespace mkupdate
