#include "paradox/repair.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

#include "paradox/check.h"
#include "paradox/codepage.h"
#include "paradox/codepage_choice.h"
#include "paradox/coding.h"
#include "paradox/damaged_folder.h"
#include "paradox/fresh_mb_writer.h"
#include "paradox/index_rebuild.h"
#include "paradox/index_upkeep.h"
#include "paradox/key_order.h"
#include "paradox/packed_db_writer.h"
#include "paradox/protected_file.h"
#include "paradox/read_window_file.h"
#include "paradox/replace_files.h"
#include "paradox/replace_manifest.h"
#include "paradox/secondary_index.h"
#include "paradox/secondary_rebuild.h"
#include "paradox/status_util.h"
#include "paradox/table_files.h"
#include "paradox/table_impl.h"
#include "paradox/table_password.h"

namespace paradox {

namespace {

using RecordSink = std::function<Status(std::string_view record)>;

Status CancelledStatus() { return Status::IOError("The repair was cancelled; nothing was changed"); }

// Decides where each salvaged record goes: into the repaired table or,
// in doubt or under a key another record has, aside. The same decisions
// every time it runs, so a planning pass and the writing passes agree.
class RecordRouter {
 public:
  // `order` null: records keep the order they are found in, those of
  // cut-off blocks after the chain's, or aside when `keep_orphans` is false
  // (a keyed table whose key order is not known: their place is not).
  RecordRouter(RecordSalvage* salvage, uint32_t key_size, const KeyOrder* order, bool keep_orphans,
               RepairObserver* observer)
      : salvage_(salvage), key_size_(key_size), order_(order), keep_orphans_(keep_orphans),
        observer_(observer) {}

  Status Run(const RecordSink& keep, const RecordSink& aside, RepairReport* counts);

 private:
  int CompareKeys(std::string_view a, std::string_view b) const { return order_->Compare(a, b); }

  RecordSalvage* salvage_;
  uint32_t key_size_;
  const KeyOrder* order_;
  bool keep_orphans_;
  RepairObserver* observer_;
};

Status RecordRouter::Run(const RecordSink& keep, const RecordSink& aside, RepairReport* counts) {
  counts->chain_records = counts->orphan_records = counts->set_aside = counts->duplicates = 0;
  const uint64_t total = salvage_->chain().size() + salvage_->orphans().size();
  uint64_t done = 0;
  auto block_done = [&]() -> Status {
    observer_->Progress(++done, total);
    return observer_->Cancelled() ? CancelledStatus() : Status::OK();
  };
  auto put_aside = [&](std::string_view rec, bool duplicate) {
    ++counts->set_aside;
    if (duplicate) ++counts->duplicates;
    return aside(rec);
  };

  if (order_ == nullptr) {
    // Without a key order, chain records keep their place and those of
    // cut-off blocks follow in file order.
    for (RecordOrigin origin : {RecordOrigin::kChain, RecordOrigin::kOrphan}) {
      Status s = salvage_->Visit(origin, [&](const SalvagedRecord& r) {
        const std::string_view rec(r.bytes, salvage_->record_size());
        if (r.doubtful || (origin == RecordOrigin::kOrphan && !keep_orphans_)) return put_aside(rec, false);
        ++(origin == RecordOrigin::kChain ? counts->chain_records : counts->orphan_records);
        return keep(rec);
      }, block_done);
      if (!s.ok()) return s;
    }
    return Status::OK();
  }

  // A keyed table: the cut-off records (few, as a rule) are held and
  // sorted, then merged into the chain's stream in key order. Of two
  // records with one key the chain's stays; any record out of key order
  // goes aside, since its place cannot be known.
  std::vector<std::string> orphans;
  Status s = salvage_->Visit(RecordOrigin::kOrphan, [&](const SalvagedRecord& r) {
    const std::string_view rec(r.bytes, salvage_->record_size());
    if (r.doubtful) return put_aside(rec, false);
    orphans.emplace_back(rec);
    return Status::OK();
  }, block_done);
  if (!s.ok()) return s;
  std::stable_sort(orphans.begin(), orphans.end(), [this](const std::string& a, const std::string& b) {
    return CompareKeys(a, b) < 0;
  });
  std::string last;  // key of the last record kept
  auto keep_in_order = [&](std::string_view rec, uint64_t* counter) -> Status {
    if (!last.empty()) {
      const int c = CompareKeys(last, rec);
      if (c >= 0) return put_aside(rec, c == 0);
    }
    last.assign(rec.substr(0, key_size_));
    ++*counter;
    return keep(rec);
  };
  size_t next = 0;
  s = salvage_->Visit(RecordOrigin::kChain, [&](const SalvagedRecord& r) {
    const std::string_view rec(r.bytes, salvage_->record_size());
    if (r.doubtful) return put_aside(rec, false);
    for (; next < orphans.size() && CompareKeys(orphans[next], rec) <= 0; ++next) {
      Status o = CompareKeys(orphans[next], rec) == 0 ? put_aside(orphans[next], true)
                                                      : keep_in_order(orphans[next], &counts->orphan_records);
      if (!o.ok()) return o;
    }
    return keep_in_order(rec, &counts->chain_records);
  }, block_done);
  if (!s.ok()) return s;
  for (; next < orphans.size(); ++next) {
    s = keep_in_order(orphans[next], &counts->orphan_records);
    if (!s.ok()) return s;
  }
  return Status::OK();
}

// "NAME.PX" beside `db_path`, in the letter case of its extension.
std::string SiblingPath(const std::string& db_path, const std::string& upper_ext) {
  const size_t dot = db_path.find_last_of('.');
  const std::string base = dot == std::string::npos ? db_path : db_path.substr(0, dot);
  const bool lower = dot != std::string::npos && dot + 1 < db_path.size() &&
                     db_path[dot + 1] >= 'a' && db_path[dot + 1] <= 'z';
  std::string ext = upper_ext;
  if (lower)
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return base + "." + ext;
}

// The header of the primary index to rebuild: the old one's when it fits
// the table, else a new one.
Status PrimaryIndexHeader(FileSystem* fs, const std::string& px_path, const TableHeader& h,
                          const std::vector<Field>& fields, uint32_t key_size, TableHeader* pxh) {
  std::unique_ptr<File> f;
  if (fs->Exists(px_path) && fs->Open(px_path, OpenMode::kRead, &f).ok()) {
    TableHeader old;
    if (ReadHeader(*f, BaseName(px_path), &old).ok() && old.file_type == 1 &&
        old.record_size == key_size + 6 && old.block_size_code == h.block_size_code) {
      *pxh = old;
      return Status::OK();
    }
  }
  std::vector<FieldDescriptor> key;
  for (uint16_t i = 0; i < h.key_fields; ++i) key.push_back({static_cast<uint8_t>(fields[i].type), fields[i].size});
  const std::string raw = EmptyPrimaryIndexHeader(h.file_version, h.block_size(), h.sort_order, key,
                                                  key_size, BaseName(px_path));
  return ParseHeader(raw, raw.size(), pxh);
}

// What a repair works from: the table's header and fields, its own or,
// when they cannot be read, those of a table of the same structure.
struct Structure {
  TableHeader header;
  std::vector<Field> fields;
  bool from_like = false;
};

Status ReadStructure(FileSystem* fs, const std::string& path, const RepairOptions& options,
                     Structure* out, uint64_t* header_records) {
  OpenOptions open;
  open.code_page = options.code_page;
  open.password = options.password;
  std::unique_ptr<TableImpl> table;
  Status s = TableImpl::Describe(fs, path, open, &table);
  if (s.ok()) {
    out->header = table->header();
    out->fields = table->fields();
    *header_records = out->header.num_records;
    return s;
  }
  if (!s.IsCorruption() && s.code() != Status::Code::kNotSupported &&
      s.code() != Status::Code::kNotATable)
    return s;
  if (options.like.empty())
    return Status::Corruption(s.message() + "; the fields of table " + TableName(path) +
                              " cannot be read: repair it with --like OTHER.DB, a table of the "
                              "same structure (a backup or a sister table); nothing was changed");
  table.reset();
  s = TableImpl::Describe(fs, options.like, open, &table);
  if (!s.ok()) return Annotate(s, "The table to take the structure from: ");
  out->header = table->header();
  out->fields = table->fields();
  out->from_like = true;
  if (out->header.encrypted())
    return Status::NotSupported("A protected table cannot lend its structure to a repair");
  // The damaged header's links cannot be trusted: every block is looked
  // at as cut off. Its record count, when the bytes are there, is the one
  // the report compares with.
  out->header.first_block = 0;
  out->header.first_free_block = 0;
  std::unique_ptr<File> db;
  char count[4];
  *header_records = 0;
  if (fs->Open(path, OpenMode::kRead, &db).ok() && db->ReadAt(hdr::kNumRecords, 4, count).ok())
    *header_records = GetU32LE(count);
  return Status::OK();
}

class NoObserver : public RepairObserver {};

// The first of NAME-recovered.DB, NAME-recovered-2.DB, ... beside the table
// at `db_path` that no table uses: a repair cut short leaves its side
// table, and the next one must not be stopped by it.
std::string FreeSideTablePath(FileSystem* fs, const std::string& db_path) {
  const size_t dot = db_path.find_last_of('.');
  const std::string base = db_path.substr(0, dot), ext = db_path.substr(dot);
  for (int n = 1;; ++n) {
    const std::string p = base + "-recovered" + (n == 1 ? "" : "-" + std::to_string(n)) + ext;
    if (FindTableFiles(fs, p).empty() && !fs->Exists(ReplacementPath(p))) return p;
  }
}

// The first of `base`, `base`-2, ... that names nothing yet: for the
// folders a repair makes, which an earlier repair may have made too.
std::string FreeFolderPath(FileSystem* fs, const std::string& base) {
  for (int n = 1;; ++n) {
    const std::string p = n == 1 ? base : base + "-" + std::to_string(n);
    if (!fs->Exists(p) && !fs->IsLink(p)) return p;
  }
}

}  // namespace

uint64_t RepairReport::lost_records() const {
  uint64_t n = blocks_missing ? unaccounted : 0;
  for (const LostRecords& l : lost) n += l.records;
  return n;
}

Status RepairTable(FileSystem* fs, const std::string& given, const RepairOptions& options,
                   RepairObserver* observer, RepairReport* report) {
  *report = RepairReport();
  NoObserver no_observer;
  if (observer == nullptr) observer = &no_observer;
  const std::string path = FindTableDb(fs, given);
  if (!fs->Exists(path)) return Status::NotFound("Table file " + BaseName(path) + " is missing");

  Structure st;
  Status s = ReadStructure(fs, path, options, &st, &report->header_records);
  if (!s.ok()) return s;
  report->header_from_like = st.from_like;
  const TableHeader& h = st.header;
  const CodePage* cp = CodePage::Find(ChooseCodePage(h, options.code_page));
  if (h.encrypted()) {
    if (cp == nullptr) return Status::NotSupported("The code page of table " + TableName(path) + " is not known");
    s = VerifyTablePassword(h, *cp, path, options.password);
    if (!s.ok()) return s;
  }
  if (!st.from_like) {
    s = CheckTable(fs, path, options.password, &report->problems);
    if (!s.ok()) return s;
    // The check takes a keyed table without a primary index as it is; a
    // repair gives it one again.
    if (h.keyed() && h.key_fields > 0 && fs->FindSibling(path, "PX").empty())
      report->problems.push_back(TableName(path) + ".PX: the primary index is missing");
  } else {
    report->problems.push_back(BaseName(path) + ": the field list cannot be read; it is taken from " +
                               BaseName(options.like));
  }

  std::unique_ptr<FileLock> lock;
  s = fs->Lock(path, LockKind::kExclusive, &lock);
  if (s.IsLocked()) return Status::Locked("Table " + TableName(path) + " is in use by another program");
  if (!s.ok()) return s;

  std::unique_ptr<File> db;
  uint64_t db_size = 0;
  s = fs->Open(path, OpenMode::kRead, &db);
  if (s.ok()) s = db->Size(&db_size);
  if (!s.ok()) return s;
  if (h.encrypted()) db = ProtectedFile::ForDb(std::move(db), h);
  db = std::make_unique<ReadWindowFile>(std::move(db), h.block_size(), 128 * 1024);

  RecordSalvage salvage(*db, db_size, h, st.fields);
  s = salvage.Map();
  if (!s.ok()) return Annotate(s, BaseName(path) + ": ");
  report->orphan_blocks = static_cast<uint32_t>(salvage.orphans().size());
  report->free_blocks = salvage.free_blocks();
  report->chain_break = salvage.chain_break();

  // The old .MB, read through a window: values come in record order,
  // which is close to file order.
  std::unique_ptr<BlobFile> old_mb;
  std::string mb_problem;
  const std::string mb_path = fs->FindSibling(path, "MB");
  if (mb_path.empty()) {
    mb_problem = "the .MB file is missing";
  } else {
    std::unique_ptr<File> f;
    uint64_t mb_size = 0;
    s = fs->Open(mb_path, OpenMode::kRead, &f);
    if (s.ok()) s = f->Size(&mb_size);
    if (s.ok()) {
      if (h.encrypted()) f = ProtectedFile::ForMb(std::move(f), StoredCheckValue(h));
      f = std::make_unique<ReadWindowFile>(std::move(f), kMbBlockSize, 128 * 1024);
      old_mb = std::make_unique<BlobFile>(std::move(f), mb_size, BaseName(mb_path));
    } else {
      mb_problem = s.message();
    }
  }
  ValueSalvage values(st.fields, old_mb.get(), mb_problem);

  const bool keyed = h.keyed() && h.key_fields > 0;
  const uint32_t key_size = keyed ? KeySize(st.fields, h.key_fields) : 0;
  KeyOrder order;
  const bool ordered = keyed && KeyOrder::Make(h, h.key_fields, [](size_t) { return std::string("The key"); }, &order).ok();
  if (keyed && !ordered)
    report->problems.push_back(BaseName(path) + ": the key's sort order is not known to this program; "
                               "records of cut-off blocks are put aside rather than placed");
  RecordRouter router(&salvage, key_size, ordered ? &order : nullptr, !keyed || ordered, observer);

  // Planning pass: the counts, with nothing written.
  auto none = [](std::string_view) { return Status::OK(); };
  uint64_t planned = 0, planned_aside = 0;
  s = router.Run([&](std::string_view rec) {
    values.Plan(rec, false, ++planned, &report->table_values);
    return Status::OK();
  }, [&](std::string_view rec) {
    values.Plan(rec, true, ++planned_aside, &report->aside_values);
    return Status::OK();
  }, report);
  if (!s.ok()) return s;
  // Records of the chain under one key, which the check does not look
  // for, are damage too; a table with no other is left as it is.
  if (report->set_aside > 0 && report->problems.empty())
    report->problems.push_back(TableName(path) + ".DB: " + std::to_string(report->set_aside) +
                               " records share their key with another or break the key order");
  if (report->problems.empty()) {
    *report = RepairReport();
    return Status::OK();
  }
  report->lost = salvage.lost();
  const uint64_t found = report->kept() + report->set_aside + report->lost_records();
  report->unaccounted = report->header_records > found ? report->header_records - found : 0;
  report->blocks_missing = salvage.chain_past_end();

  // Indexes: the primary one from the new blocks, the secondary ones from
  // the records kept; one that cannot be rebuilt is left out (its files
  // go, kept with the damaged ones).
  RepairReport scratch;
  std::vector<std::string> obsolete;
  TableHeader pxh;
  std::string px_path;
  if (keyed) {
    px_path = fs->FindSibling(path, "PX");
    if (px_path.empty()) px_path = SiblingPath(path, "PX");
    s = PrimaryIndexHeader(fs, px_path, h, st.fields, key_size, &pxh);
    if (s.ok()) report->indexes_rebuilt.push_back(BaseName(px_path));
    else {
      report->indexes_left_out.push_back(BaseName(px_path) + ": " + s.message());
      if (fs->Exists(px_path)) obsolete.push_back(px_path);
      px_path.clear();
    }
  }
  std::vector<std::unique_ptr<SecondaryRebuild>> secondary;
  for (const SecondaryIndexFiles& files : FindSecondaryIndexes(fs, path, h.num_fields)) {
    auto rebuild = std::make_unique<SecondaryRebuild>();
    s = rebuild->Prepare(fs, files, h, st.fields);
    if (s.ok()) {
      // Whether its case matters shows in the records' values.
      s = router.Run([&](std::string_view rec) {
        rebuild->Observe(rec);
        return Status::OK();
      }, none, &scratch);
      if (s.code() == Status::Code::kIOError) return s;
      if (s.ok()) s = rebuild->Ready();
    }
    if (s.ok()) {
      report->indexes_rebuilt.push_back(BaseName(files.x_path));
      report->indexes_rebuilt.push_back(BaseName(files.y_path));
      secondary.push_back(std::move(rebuild));
      continue;
    }
    for (const std::string& f : {files.x_path, files.y_path})
      if (!f.empty()) obsolete.push_back(f);
    const std::string& named = files.x_path.empty() ? files.y_path : files.x_path;
    report->indexes_left_out.push_back(BaseName(named) + ": " + s.message());
  }
  if (options.dry_run) return Status::OK();

  const std::string side = FreeSideTablePath(fs, path);
  const std::string folder = FreeFolderPath(fs, DamagedFolderPath(path, std::time(nullptr)));

  // One writing pass over the records that go to the table or aside,
  // each with its values moved into `mb` (or only laid out there).
  auto pass = [&](bool aside, FreshMbWriter* mb, ValueCounts* counts, const RecordSink& put) -> Status {
    uint64_t number = 0;
    std::string copy;
    auto move = [&](std::string_view rec) -> Status {
      copy.assign(rec);
      Status m = values.Move(&copy, aside, ++number, mb, counts);
      return m.ok() ? put(copy) : m;
    };
    RepairReport ignored;
    return aside ? router.Run(none, move, &ignored) : router.Run(move, none, &ignored);
  };
  // The .DB goes first and learns where each value will lie in the new
  // .MB; the .MB's own pass then puts them there, and must find them all
  // as the .DB's did.
  uint64_t laid_out = 0;
  auto write_db = [&](bool aside, std::vector<IndexLeaf>* leaves, ValueCounts* counts) {
    return [&, aside, leaves, counts](File* temporary) -> Status {
      std::unique_ptr<File> blocks = std::make_unique<BorrowedFile>(temporary);
      if (h.encrypted()) blocks = ProtectedFile::ForDb(std::move(blocks), h);
      const bool as_keyed = keyed && !aside;
      PackedDbWriter writer(blocks.get(), h, as_keyed, as_keyed ? key_size : 0);
      FreshMbWriter layout(nullptr);
      *counts = ValueCounts();
      Status w = pass(aside, &layout, counts, [&](std::string_view rec) {
        Status a = writer.Append(rec);
        if (a.ok() && !aside)
          for (auto& index : secondary) index->Add(rec, writer.blocks() + 1);
        return a;
      });
      if (w.ok()) w = writer.Finish(temporary);
      if (w.ok() && leaves != nullptr) *leaves = writer.leaves();
      laid_out = layout.size();
      return w;
    };
  };
  auto write_mb = [&](bool aside) {
    return [&, aside](File* temporary) -> Status {
      std::unique_ptr<File> file = std::make_unique<BorrowedFile>(temporary);
      if (h.encrypted()) file = ProtectedFile::ForMb(std::move(file), StoredCheckValue(h));
      FreshMbWriter mb(file.get());
      ValueCounts counts;
      Status w = pass(aside, &mb, &counts, none);
      if (w.ok() && mb.size() != laid_out)
        w = Status::IOError("the .MB changed while the repair read it");
      if (w.ok()) w = mb.Finish(std::max<uint16_t>(values.max_mod(), 1));
      return w;
    };
  };
  const std::string new_mb_path = mb_path.empty() ? SiblingPath(path, "MB") : mb_path;

  if (report->set_aside > 0) {
    std::vector<NewFile> files;
    files.push_back({side, "", write_db(true, nullptr, &report->aside_values)});
    if (values.has_blob_fields()) files.push_back({SiblingPath(side, "MB"), "", write_mb(true)});
    s = ReplaceTableFiles(fs, files, {});
    if (!s.ok()) return Annotate(s, TableName(side) + ": ");
    report->side_table = side;
  }

  // Values no record points at any more, as files a user can look through.
  const std::string value_folder = FreeFolderPath(fs, DirName(path) + "/" + TableName(path) + "-recovered");
  s = values.WriteUnreferenced(fs, value_folder, &report->value_files);
  if (!s.ok()) return Annotate(s, "Writing the values no record uses: ");
  if (!report->value_files.empty()) report->value_folder = value_folder;

  s = CopyIntoFolder(fs, FindTableFiles(fs, path, h.num_fields), folder);
  if (!s.ok()) return Annotate(s, "Keeping the damaged files: ");
  report->damaged_folder = folder;

  std::vector<IndexLeaf> leaves;
  std::vector<NewFile> files;
  files.push_back({path, "", write_db(false, &leaves, &report->table_values)});
  if (values.has_blob_fields()) files.push_back({new_mb_path, "", write_mb(false)});
  if (!px_path.empty()) {
    files.push_back({px_path, "", [&](File* temporary) -> Status {
      std::string px;
      Status w = BuildPrimaryIndexFile(pxh, leaves, &px);
      return w.ok() ? temporary->WriteAt(0, px) : w;
    }});
  }
  std::string y_file;  // built with its .X
  for (auto& index : secondary) {
    SecondaryRebuild* rebuild = index.get();
    files.push_back({rebuild->x_path(), "", [&, rebuild](File* temporary) -> Status {
      std::string x_file;
      Status w = rebuild->Build(h.change_count2, &x_file, &y_file);
      return w.ok() ? temporary->WriteAt(0, x_file) : w;
    }});
    files.push_back({rebuild->y_path(), "", [&](File* temporary) -> Status {
      return temporary->WriteAt(0, y_file);
    }});
  }
  s = ReplaceTableFiles(fs, files, obsolete);
  if (!s.ok()) return s;
  report->changed = true;
  return Status::OK();
}

Status RepairTable(const std::string& path, const RepairOptions& options, RepairObserver* observer,
                   RepairReport* report) {
  return RepairTable(FileSystem::Default(), path, options, observer, report);
}

}  // namespace paradox
