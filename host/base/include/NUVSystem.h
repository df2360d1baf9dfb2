// Environment access and trace channels.
#pragma once

#include <string>

#include "NUVString.h"

// Value of an environment variable, null when it is not defined (an empty value is defined).
const char* NUVGetEnv(const char* name);

// A named trace channel. Output "STDOUT" or "STDERR"; mode 0 keeps the channel silent.
class NUVTrace {
 public:
  NUVTrace(const char* name, const char* comment, int mode, const char* output, int bufferSize);
  ~NUVTrace();
  NUVTrace(const NUVTrace&) = delete;
  NUVTrace& operator=(const NUVTrace&) = delete;

  const char* GetName() const { return name_.c_str(); }
  const char* GetComment() const { return comment_.c_str(); }
  int GetMode() const { return mode_; }
  const char* GetOutput() const { return output_.c_str(); }
  int IsActive() const { return mode_ != 0; }
  void SetMode(int mode) { mode_ = mode; }
  // Writes one line when the channel is active.
  void Trace(const char* text) const;

  // Channels alive now, by name (null when none).
  static NUVTrace* Find(const char* name);

 private:
  std::string name_, comment_, output_;
  int mode_ = 0;
  int buffer_ = 0;
};
