#include "Packagecontainer.h"

#include <sys/stat.h>
#include <zip.h>

#include <memory>
#include <set>

#include "Manifest.h"

namespace {

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;
struct EntryClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The bytes of entry `index`, read in blocks and never more than `limit`
// (and never more than its stated size): a zip bomb stops at the bound.
bool ReadEntry(zip_t* archive, zip_uint64_t index, uint64_t stated, uint64_t limit, std::string* out,
               std::string* error) {
  std::unique_ptr<zip_file_t, EntryClose> file(zip_fopen_index(archive, index, 0));
  if (!file) {
    *error = std::string("it cannot be opened: ") + zip_strerror(archive);
    return false;
  }
  out->clear();
  char block[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), block, sizeof block);
    if (n < 0) {
      *error = std::string("it cannot be read: ") + zip_file_strerror(file.get());
      return false;
    }
    if (n == 0) break;
    if (out->size() + static_cast<uint64_t>(n) > std::min(stated, limit)) {
      *error = "it inflates to more than its stated size of " + std::to_string(stated) + " bytes";
      out->clear();
      return false;
    }
    out->append(block, static_cast<std::size_t>(n));
  }
  if (out->size() != stated) {
    *error = "it holds " + std::to_string(out->size()) + " bytes, not its stated " + std::to_string(stated);
    return false;
  }
  return true;
}

}  // namespace

bool ReadPackageContainer(const std::string& zipBytes, TPackageEntries* entries, std::string* error) {
  zip_error_t zerr;
  zip_error_init(&zerr);
  zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &zerr);
  if (!source) {
    *error = std::string("the package cannot be read: ") + zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return false;
  }
  ArchivePtr archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
  if (!archive) {
    zip_source_free(source);
    *error = std::string("the package is not a whole zip file: ") + zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return false;
  }
  zip_error_fini(&zerr);

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  std::set<std::string> names;
  TPackageEntries found;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    const std::string name = raw ? raw : "";
    auto refuse = [&](const std::string& why) {
      *error = "entry \"" + name + "\": " + why;
      return false;
    };
    if (const std::string problem = EntryNameProblem(name); !problem.empty()) return refuse(problem);
    if (!names.insert(name).second) return refuse("the package holds it twice");
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
      const mode_t type = (attributes >> 16) & S_IFMT;
      if (type == S_IFLNK) return refuse("it is a symbolic link");
      if (type != 0 && type != S_IFREG) return refuse("it is not a plain file");
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
      return refuse("its size cannot be read");
    const bool manifest = name == kManifestEntry, signature = name == kSignatureEntry;
    if (!manifest && !signature && !found.FirmwareName.empty())
      return refuse("a package holds one firmware file only (\"" + found.FirmwareName + "\" is the first)");
    const uint64_t limit = manifest ? kMaxManifestBytes : signature ? 1024 : kMaxEntryBytes;
    if (st.size > limit)
      return refuse("its stated size of " + std::to_string(st.size) + " bytes is above the bound of " +
                    std::to_string(limit));
    std::string bytes;
    std::string why;
    if (!ReadEntry(archive.get(), index, st.size, limit, &bytes, &why)) return refuse(why);
    if (manifest) {
      found.Manifest = std::move(bytes);
    } else if (signature) {
      found.Signature = std::move(bytes);
    } else {
      found.FirmwareName = name;
      found.Firmware = std::move(bytes);
    }
  }
  for (const char* required : {kManifestEntry, kSignatureEntry})
    if (!names.count(required)) {
      *error = std::string("the package holds no \"") + required + "\"";
      return false;
    }
  if (found.FirmwareName.empty()) {
    *error = "the package holds no firmware file";
    return false;
  }
  *entries = std::move(found);
  return true;
}

bool WritePackageContainer(const std::string& path, const TPackageEntries& entries, std::string* error) {
  int code = 0;
  ArchivePtr archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive) {
    zip_error_t zerr;
    zip_error_init_with_code(&zerr, code);
    *error = zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return false;
  }
  const struct {
    const char* Name;
    const std::string* Bytes;
  } table[] = {{kManifestEntry, &entries.Manifest},
               {kSignatureEntry, &entries.Signature},
               {entries.FirmwareName.c_str(), &entries.Firmware}};
  for (const auto& row : table) {
    // The buffers outlive the archive until zip_close has written them.
    zip_source_t* source = zip_source_buffer(archive.get(), row.Bytes->data(), row.Bytes->size(), 0);
    const zip_int64_t index = source ? zip_file_add(archive.get(), row.Name, source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      *error = zip_strerror(archive.get());
      return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    zip_file_set_external_attributes(archive.get(), i, 0, ZIP_OPSYS_UNIX, (S_IFREG | 0644u) << 16);
    if (entries.ModifiedTime > 0) zip_file_set_mtime(archive.get(), i, static_cast<time_t>(entries.ModifiedTime), 0);
  }
  if (zip_close(archive.get()) != 0) {
    *error = zip_strerror(archive.get());
    return false;  // the archive is discarded: its temporary file goes, `path` is left as it was
  }
  (void)archive.release();
  return true;
}
