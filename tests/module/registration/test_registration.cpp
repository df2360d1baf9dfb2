// The module's rows against the table of every row the finished module registers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "NUVBaseUnknown.h"
#include "NUVISiSecPlAttributEditorFactory.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSystem.h"

namespace {

// One line of adapter_rows.txt. The members further down hold the numeric class kind and the
// additional late types, kept as a set because their order does not matter.
struct ExpectedRow {
  std::string cls, iface, adapter, lateType;
  int kind = 0;
  std::set<std::string> further;
};

// Blank lines and lines starting with # are skipped. A file that cannot be opened gives an empty
// list rather than an error, which TableIsComplete catches by its count.
std::vector<ExpectedRow> ReadTable() {
  std::ifstream in(std::string(NUV_REGISTRATION_TABLE_DIR) + "/adapter_rows.txt");
  std::vector<ExpectedRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    ExpectedRow r;
    std::string further;
    // The columns are separated by white space and read in this fixed order.
    ss >> r.cls >> r.iface >> r.adapter >> r.kind >> r.lateType >> further;
    // A dash stands for no further types; otherwise the column is a comma list, so "A,B" becomes
    // the set {A, B}.
    if (further != "-") {
      std::istringstream fs(further);
      for (std::string t; std::getline(fs, t, ',');) r.further.insert(t);
    }
    rows.push_back(r);
  }
  return rows;
}

// The whole line is the command name, so a trailing blank would make it a different name.
// Duplicates collapse, and the size counts distinct commands.
std::set<std::string> ReadCommands() {
  std::ifstream in(std::string(NUV_REGISTRATION_TABLE_DIR) + "/command_rows.txt");
  std::set<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') out.insert(line);
  return out;
}

}  // namespace

// Guards the other tests: with an empty table, their loops over it would pass without checking
// anything.
TEST(Registration, TableIsComplete) {
  auto rows = ReadTable();
  EXPECT_EQ(rows.size(), 69u);
  EXPECT_EQ(ReadCommands().size(), 9u);
}

// Checks both directions. Each row the module registers must be in the table with the same kind,
// late types and creator, and each class found that way must have all its table rows.
TEST(Registration, EveryModuleRowMatchesTheTable) {
  auto table = ReadTable();
  // A class can have several interfaces, so only the pair of class and interface identifies a row.
  std::map<std::pair<std::string, std::string>, ExpectedRow> byKey;
  for (const auto& r : table) byKey[{r.cls, r.iface}] = r;

  // A null name gives a handle to the running program, through which dlsym also finds symbols of
  // the libraries loaded with it.
  void* self = dlopen(nullptr, RTLD_NOW);
  int present = 0;
  std::set<std::string> classesPresent;
  for (const auto& row : NUVListDictionaryRows()) {
    // The address of NUVOrvComputeOldEditorDesign, a function inside the module, gives the library
    // base that each implementation is compared with.
    const NUVMetaClass* impl = row.implementation;
    // Rows of the module library itself (the test suite registers classes of its own too).
    if (impl->LibraryBase() !=
        NUVLibraryBaseOf(reinterpret_cast<const void*>(&NUVOrvComputeOldEditorDesign)))
      continue;
    ++present;
    classesPresent.insert(impl->GetClassName());
    auto it = byKey.find({impl->GetClassName(), row.interfaceMeta->GetClassName()});
    // This has to stop the test, because the iterator is dereferenced next.
    ASSERT_NE(it, byKey.end()) << impl->GetClassName() << " / " << row.interfaceMeta->GetClassName()
                               << " is not a row of the module";
    const ExpectedRow& e = it->second;
    EXPECT_EQ(impl->GetTypeOfClass(), e.kind) << e.cls;
    EXPECT_EQ(std::string(impl->GetLateType()), e.lateType) << e.cls;
    const auto& ext = impl->GetExtendedLateTypes();
    EXPECT_EQ(std::set<std::string>(ext.begin(), ext.end()), e.further) << e.cls;
    std::string creator = "Create" + e.adapter + e.iface + e.cls;
    EXPECT_NE(dlsym(self, creator.c_str()), nullptr) << "missing exported creator " << creator;
  }
  // A class that is built registers every one of its interfaces.
  for (const auto& e : table) {
    // Classes with no row at all are passed over here; EveryAdapterRowOfTheTableIsRegistered
    // reports those.
    if (!classesPresent.count(e.cls)) continue;
    const NUVMetaClass* iface = NUVFindInterface(e.iface.c_str());
    ASSERT_NE(iface, nullptr) << e.iface;
    bool found = false;
    // The interface is compared by metaclass pointer, so the row must use the very object that the
    // lookup by name returns.
    for (const auto& row : NUVListDictionaryRows())
      found |= row.interfaceMeta == iface && e.cls == row.implementation->GetClassName();
    EXPECT_TRUE(found) << e.cls << " misses its row for " << e.iface;
  }
  std::printf("module adapter rows present: %d of %zu\n", present, table.size());
  if (self) dlclose(self);
}

TEST(Registration, ModuleCommandsAreInTheTable) {
  auto expected = ReadCommands();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. Commands without the prefix are ignored.
  for (const auto& name : NUVListCommandNames())
    if (name.rfind("NUVSiLa", 0) == 0) {
      EXPECT_TRUE(expected.count(name)) << name;
    }
}

// Every command of the table is registered.
TEST(Registration, EveryCommandOfTheTableIsRegistered) {
  std::set<std::string> registered;
  for (const auto& name : NUVListCommandNames()) registered.insert(name);
  for (const auto& name : ReadCommands())
    EXPECT_TRUE(registered.count(name)) << name << " is not registered";
}

// Every adapter row of the table is registered by the module.
TEST(Registration, EveryAdapterRowOfTheTableIsRegistered) {
  std::set<std::pair<std::string, std::string>> present;
  for (const auto& row : NUVListDictionaryRows())
    present.insert({row.implementation->GetClassName(), row.interfaceMeta->GetClassName()});
  for (const auto& e : ReadTable())
    EXPECT_TRUE(present.count({e.cls, e.iface})) << e.cls << " / " << e.iface << " is missing";
}

// Lookup by IID must lead to the same metaclass object as the class itself gives. The IID's text
// is pinned too, so an accidental change of the identifier shows up here.
TEST(Registration, OwnInterfaceRow) {
  NUVMetaClass* meta = NUVFindInterface(IID_NUVISiSecPlAttributEditorFactory);
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta, NUVISiSecPlAttributEditorFactory::MetaObject());
  EXPECT_STREQ(meta->GetClassName(), "NUVISiSecPlAttributEditorFactory");
  EXPECT_EQ(meta->GetTypeOfClass(), 8);
  EXPECT_STREQ(meta->GetFWname(), "Orvane");
  EXPECT_EQ(meta->GetBaseMetaObject(), NUVIGenericFactory::MetaObject());
  EXPECT_EQ(IID_NUVISiSecPlAttributEditorFactory.ToString(),
            "8635d91d-715f-0000-0280-020cbf000000");
}

// Assumes that no earlier test in the process left a current plane or result set.
TEST(Registration, ProcessWideObjectsAtLoad) {
  EXPECT_FALSE(CurrentSectionPlane);
  EXPECT_FALSE(CurrentSectionResult);
  ASSERT_NE(NUVTrace::Find("NUVOE0SECPLTrace"), nullptr);
  EXPECT_STREQ(NUVTrace::Find("NUVOE0SECPLTrace")->GetOutput(), "STDERR");
  EXPECT_EQ(NUVTrace::Find("NUVOE0SECPLTrace")->GetMode(), 1);
  EXPECT_STREQ(NUVTrace::Find("SIMUTRACE1")->GetComment(), "Traces activated at all time");
  EXPECT_STREQ(NUVTrace::Find("SIMUTRACE1")->GetOutput(), "STDOUT");
  EXPECT_EQ(NUVTrace::Find("SIMUTRACE2")->GetMode(), 0);
}

// A null pointer means the variable is not defined, whereas "" means defined but empty. The
// function under test tells the two apart.
struct EditorDesignCase {
  const char* r10;
  const char* tmp;
  const char* r11;
  int expected;
};

class OldEditorDesignTable : public testing::TestWithParam<EditorDesignCase> {};

// In these cases defining ORV_ErgoR10 or QEM_TRV_TMP gives 1 whatever the text, even "0" or
// nothing. Defining ORV_ErgoR11 gives 0, also when ORV_ErgoR10 is defined beside it.
TEST_P(OldEditorDesignTable, OnlyDefinitionCounts) {
  const auto& c = GetParam();
  // Null actively removes the variable, so a value inherited from the shell cannot decide the
  // case.
  auto set = [](const char* name, const char* v) {
    if (v)
      setenv(name, v, 1);
    else
      unsetenv(name);
  };
  set("ORV_ErgoR10", c.r10);
  set("QEM_TRV_TMP", c.tmp);
  set("ORV_ErgoR11", c.r11);
  EXPECT_EQ(NUVOrvComputeOldEditorDesign(), c.expected);
  // The environment belongs to the whole process, so the variables are removed before other tests
  // run.
  unsetenv("ORV_ErgoR10");
  unsetenv("QEM_TRV_TMP");
  unsetenv("ORV_ErgoR11");
}

INSTANTIATE_TEST_SUITE_P(Environment, OldEditorDesignTable,
                         testing::Values(EditorDesignCase{nullptr, nullptr, nullptr, 0},
                                         EditorDesignCase{nullptr, "", nullptr, 1},
                                         EditorDesignCase{"0", nullptr, nullptr, 1},
                                         EditorDesignCase{"1", nullptr, "", 0},
                                         EditorDesignCase{nullptr, nullptr, "1", 0},
                                         EditorDesignCase{"x", "y", nullptr, 1}));
