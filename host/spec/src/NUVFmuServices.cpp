/*
 * Extracts a file extension from a filter text, and passes resetting and reading the session error
 * on to NUVDocumentServices.
 */
#include "NUVFmuServices.h"

#include <string>

#include "NUVDocumentServices.h"

NUVUnicodeString NUVFmuServices::GetExtensionFromFilter(const NUVUnicodeString& filter) {
  std::string f = filter.str();
  f = f.substr(0, f.find(';'));
  const std::size_t dot = f.rfind('.');
  if (dot == std::string::npos) return NUVUnicodeString();
  // "Part (*.abc;*.xyz)" is cut at ';' to "Part (*.abc" and gives abc; "*.*" leaves '*' and gives
  // an empty string.
  std::string ext = f.substr(dot + 1);
  while (!ext.empty() && (ext.back() == ' ' || ext.back() == ')')) ext.pop_back();
  if (ext.find_first_of("*?/\\ ") != std::string::npos) return NUVUnicodeString();
  return NUVUnicodeString(ext.c_str());
}

void NUVFmuServices::ResetSessionErrors() {
  NUVDocumentServices::ClearLastError();
}

NUVUnicodeString NUVFmuServices::GetSaveLoadErrorText() {
  return NUVUnicodeString(NUVDocumentServices::GetLastError().str().c_str());
}
