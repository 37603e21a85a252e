/*
 * Presents the live process environment as a key-value map. Reads go straight to getenv and
 * environ. Writes go through Assign to setenv or unsetenv, and each one is appended as
 * "name=value" to a private list in order. Both walks visit a Snapshot copy taken before the first
 * visit, so values WalkUpdate stores along the way do not change what is visited. On destruction
 * UndoEmptyValues goes through the list and unsets each name recorded with an empty value whose
 * current value is still empty.
 */
#include "Env/envvar.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "Log/log.h"
#include "dllist.h"

extern char** environ;

struct GEnvVarMap::Private {
  // The assignments made, "name=value", in order.
  DLListOf<std::string> assignments;
};

namespace {

bool NameOk(const std::string& name) {
  // A name with '=' would split wrongly in environ, and a zero byte would cut the name short at
  // c_str.
  return !name.empty() && name.find('=') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The variables of the environment as {name, value} pairs, as they stand now.
std::vector<KVPair<std::string, std::string>> Snapshot() {
  std::vector<KVPair<std::string, std::string>> pairs;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry = *e;
    const size_t eq = entry.find('=');
    // The name ends at the first '=': "A=b=c" gives name A and value "b=c".
    if (eq == std::string::npos) continue;
    pairs.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
  }
  return pairs;
}

}  // namespace

Status GEnvVarMap::New(GEnvVarMap** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  try {
    *out = new GEnvVarMap();
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

GEnvVarMap::GEnvVarMap() : p_(new Private) {}

GEnvVarMap::~GEnvVarMap() {
  // A null p_ means there is no list to walk and nothing to free.
  if (p_ == nullptr) return;
  const Status st = UndoEmptyValues();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  delete p_;
}

// Removes each variable this map set to the empty value that is still empty. A kept assignment
// without "=" ends the walk with 5000.
Status GEnvVarMap::UndoEmptyValues() {
  try {
    DLListCursorOf<std::string> at;
    DLListCursorOf<std::string> next;
    bool found = false;
    GLOG_CHECK(p_->assignments.GetFirstInto(&found, at));
    std::string assignment;
    while (found) {
      GLOG_CHECK(at.GetItem(assignment));
      const size_t eq = assignment.find('=');
      if (eq == std::string::npos) return GLOG_TRACE(STATUS_FAILURE);
      // An entry ending at its '=' is an empty value. The list is never deduplicated: after
      // Set("X", "") and then Set("X", "y"), the "" entry finds X holding "y" and leaves it.
      if (eq + 1 == assignment.size()) {
        const std::string name = assignment.substr(0, eq);
        const char* now = std::getenv(name.c_str());
        if (now != nullptr && *now == '\0' && ::unsetenv(name.c_str()) != 0)
          return GLOG_TRACE_SYSTEM(errno);
      }
      GLOG_CHECK(at.GetNextInto(&found, next));
      // A separate cursor receives the next position, and at is moved on only when there is one.
      if (found) at = next;
    }
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GEnvVarMap::Assign(const std::string& name, const std::string& value, bool remove) {
  if (!NameOk(name) || value.find('\0') != std::string::npos) return GLOG_TRACE(STATUS_FAILURE);
  // The overwrite flag 1 replaces an existing value. unsetenv on a name that is not set succeeds.
  const int rc = remove ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
  if (rc != 0) return GLOG_TRACE_SYSTEM(errno);
  try {
    // A removal is kept as "name=": the destructor finds such a variable unset and leaves it.
    GLOG_CHECK(p_->assignments.Append(name + "=" + value));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GEnvVarMap::Remove(const std::string& name) {
  GLOG_CHECK(Assign(name, std::string(), true));
  return STATUS_OK;
}

Status GEnvVarMap::Set(const std::string& name, const std::string& value) {
  GLOG_CHECK(Assign(name, value, false));
  return STATUS_OK;
}

Status GEnvVarMap::Get(const std::string& name, std::string* value, bool* found) const {
  if (value == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  // A name the environment cannot hold is answered as not found with STATUS_OK, not as an error.
  if (!NameOk(name)) return STATUS_OK;
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return STATUS_OK;
  try {
    *value = v;
    *found = true;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GEnvVarMap::Count(std::uint32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::uint32_t n = 0;
  // Every entry of environ is counted, including any without '=' that the walks skip.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) ++n;
  *out = n;
  return STATUS_OK;
}

Status GEnvVarMap::WalkUpdate(Callback<Pair>* visitor, bool* stop) {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  try {
    for (const Pair& kept : Snapshot()) {
      Pair pair = kept;
      GLOG_CHECK(visitor->VisitEntry(&pair, stop));
      // Values stored for earlier pairs stay in place when a later visitor changes a name.
      if (pair.key != kept.key) return GLOG_TRACE(STATUS_KVMAP_KEY_CHANGED);
      // Storing through Set also appends the assignment to the list the destructor walks.
      if (pair.value != kept.value) GLOG_CHECK(Set(pair.key, pair.value));
      if (*stop) break;
    }
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GEnvVarMap::Walk(Callback<Pair>* visitor, bool* stop) const {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  try {
    for (const Pair& kept : Snapshot()) {
      Pair pair = kept;
      GLOG_CHECK(visitor->VisitEntry(&pair, stop));
      if (*stop) break;
    }
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}
