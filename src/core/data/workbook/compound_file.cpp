#include "data/workbook/compound_file.h"

#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace chengheng {
namespace {

// libgsf registers its object types and message catalogue once per process;
// loads may run on several threads, so the first one does it for all. What
// libgsf finds wrong in a damaged file it would also log on standard error:
// the load says so in its own message instead.
void InitialiseGsf() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    for (const char* domain : {"libgsf", "libgsf:msole"}) {
      g_log_set_handler(
          domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    }
  });
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Drops one reference to a libgsf object.
struct Unref {
  void operator()(void* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

}  // namespace

struct CompoundFile::File {
  std::unique_ptr<GsfInput, Unref> input;
  std::unique_ptr<GsfInfile, Unref> root;  // holds a reference to the input of its own
};

CompoundFile::CompoundFile() = default;
CompoundFile::~CompoundFile() = default;

bool CompoundFile::Open(std::string_view bytes) {
  InitialiseGsf();
  file_.reset();
  auto file = std::make_unique<File>();
  file->input.reset(
      gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), static_cast<gsf_off_t>(bytes.size()), FALSE));
  if (!file->input) return false;
  GError* error = nullptr;
  file->root.reset(gsf_infile_msole_new(file->input.get(), &error));
  if (error != nullptr) g_error_free(error);
  if (!file->root) return false;
  file_ = std::move(file);
  return true;
}

int CompoundFile::Find(std::string_view name) const {
  if (!file_) return -1;
  const int count = gsf_infile_num_children(file_->root.get());
  for (int i = 0; i < count; ++i) {
    const char* child = gsf_infile_name_by_index(file_->root.get(), i);
    if (child != nullptr && SameNameIgnoringCase(child, name)) return i;
  }
  return -1;
}

bool CompoundFile::Has(std::string_view name) const { return Find(name) >= 0; }

CompoundFile::Status CompoundFile::Read(std::string_view name, std::string& out, std::size_t limit) const {
  out.clear();
  const int index = Find(name);
  if (index < 0) return Status::kMissing;
  // The container's own lookup, which reports a stream whose sectors do not
  // read as an error (gsf_infile_child_by_index would also log it).
  GsfInfile* root = file_->root.get();
  GError* error = nullptr;
  const std::unique_ptr<GsfInput, Unref> stream(
      GSF_INFILE_CLASS(G_OBJECT_GET_CLASS(root))->child_by_index(root, index, &error));
  if (error != nullptr) g_error_free(error);
  if (!stream) return Status::kDamaged;
  const gsf_off_t size = gsf_input_size(stream.get());
  if (size < 0 || static_cast<std::size_t>(size) > limit) return Status::kDamaged;
  if (size == 0) return Status::kOk;
  out.resize(static_cast<std::size_t>(size));
  if (gsf_input_read(stream.get(), static_cast<std::size_t>(size), reinterpret_cast<guint8*>(out.data())) == nullptr) {
    out.clear();
    return Status::kDamaged;
  }
  return Status::kOk;
}

}  // namespace chengheng
