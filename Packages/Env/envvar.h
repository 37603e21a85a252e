// The environment variables of the running process as a key-value map (names to values).
//
// Set and Remove change the process environment at once (setenv and unsetenv, which copy what
// they are given). A variable may be set to the empty value; Get then answers found true with the
// empty text. The map remembers every assignment it made, in order, and when it is destroyed it
// removes again each variable that it set to the empty value and that is still empty. Variables it
// set to other values are left as they are; no earlier value is brought back.
//
// The map is shareable: GEnv_Init makes one and holds it through a Ptr for the whole run. It is
// used from the one user-interface thread only (the process environment is not thread-safe).
#pragma once

#include <cstdint>
#include <string>

#include "kvmap.h"

class GEnvVarMap : public KVMap<std::string, std::string> {
 public:
  // The factory Ptr<GEnvVarMap>::CreateNew uses; 5001 when there is no memory.
  [[nodiscard]] static Status New(GEnvVarMap** out);

  GEnvVarMap();
  ~GEnvVarMap() override;
  GEnvVarMap(const GEnvVarMap&) = delete;
  GEnvVarMap& operator=(const GEnvVarMap&) = delete;

  // Removes the variable; removing a variable that is not set succeeds. 5000 for a name the
  // environment cannot hold (empty, or holding '=').
  [[nodiscard]] Status Remove(const std::string& name) override;
  // Both walks hand the visitor's VisitEntry one {name, value} pair per variable, over the
  // variables as they were when the walk began. WalkUpdate stores a changed value back and fails
  // with 9291 when the visitor changed the name; Walk stores nothing.
  [[nodiscard]] Status WalkUpdate(Callback<Pair>* visitor, bool* stop) override;
  [[nodiscard]] Status Walk(Callback<Pair>* visitor, bool* stop) const override;
  // The number of variables in the process environment.
  [[nodiscard]] Status Count(std::uint32_t* out) const override;
  // found false, value unchanged, when the variable is not set.
  [[nodiscard]] Status Get(const std::string& name, std::string* value, bool* found) const override;
  // 5000 for a name the environment cannot hold (empty, or holding '=') or a value holding a zero
  // byte.
  [[nodiscard]] Status Set(const std::string& name, const std::string& value) override;

 private:
  struct Private;
  [[nodiscard]] Status Assign(const std::string& name, const std::string& value, bool remove);
  [[nodiscard]] Status UndoEmptyValues();

  Private* p_;
};
