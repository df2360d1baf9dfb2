/*
 * Keeps the lines of a list and the rows selected in it. The selection holds row numbers counted
 * from 0, sorted, without duplicates and inside the lines; methods that remove lines therefore
 * clear it too.
 */
#include "NUVDlgSelectorList.h"

#include <algorithm>

NUVImplementHostClass(NUVDlgListSelectNotification, NUVNotification);
NUVImplementHostClass(NUVDlgSelectorList, NUVDialog);

// Replaces all lines, while the one-argument overload appends and leaves the selection valid. Null
// texts just empty the list.
void NUVDlgSelectorList::SetLine(const NUVUnicodeString* texts, int count, int, int) {
  lines_.clear();
  selected_.clear();
  for (int i = 0; texts && i < count; ++i) lines_.push_back(texts[i]);
}

void NUVDlgSelectorList::SetLine(const NUVUnicodeString& text) {
  lines_.push_back(text);
}

void NUVDlgSelectorList::ClearLine() {
  lines_.clear();
  selected_.clear();
}

NUVUnicodeString NUVDlgSelectorList::GetLine(int index) const {
  return index >= 0 && index < GetLineCount() ? lines_[std::size_t(index)] : NUVUnicodeString();
}

// Returns how many rows were copied, not how many are selected: with three selected and size 1 it
// returns 1.
int NUVDlgSelectorList::GetSelect(int* rows, int size) const {
  int n = 0;
  for (int r : selected_)
    if (rows && n < size) rows[n++] = r;
  return n;
}

// Replaces the selection. With four lines, rows {3, 1, 3, 9} become {1, 3}. Null rows clear it,
// and a nonzero notify sends the notification even if nothing changed.
void NUVDlgSelectorList::SetSelect(const int* rows, int count, int notify) {
  selected_.clear();
  for (int i = 0; rows && i < count; ++i)
    if (rows[i] >= 0 && rows[i] < GetLineCount() &&
        std::find(selected_.begin(), selected_.end(), rows[i]) == selected_.end())
      selected_.push_back(rows[i]);
  std::sort(selected_.begin(), selected_.end());
  if (notify) Notify(GetListSelectNotification());
}

void NUVDlgSelectorList::ClearSelect() {
  selected_.clear();
}

int NUVDlgSelectorList::FindLine(const NUVUnicodeString& text) const {
  for (int i = 0; i < GetLineCount(); ++i)
    if (lines_[std::size_t(i)] == text) return i;
  return -1;
}

void NUVDlgSelectorList::DumpOwnState(std::string& line) const {
  line += " lines=" + std::to_string(lines_.size());
  for (int r : selected_) line += " selected=" + NUVDlgQuote(lines_[std::size_t(r)].str());
}
