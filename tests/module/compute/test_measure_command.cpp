// Which running command makes section curves pickable by measures.
#include <gtest/gtest.h>

#include "NUVCommand.h"
#include "NUVFrmLayout.h"
#include "NUVOrvSectionServices.h"

namespace {

struct CommandCase {
  const char* name;
  HRESULT expected;
};

class MeasureCommandTable : public testing::TestWithParam<CommandCase> {};

// The current editor is set before the command is activated, because ORV_IsCmdActive is called
// without arguments and has to find the command through it.
TEST_P(MeasureCommandTable, OnlyTheMeasureCommandsCount) {
  auto* editor = new NUVFrmEditor();
  NUVFrmEditor::SetCurrentEditor(editor);
  auto* command = new NUVCommand(GetParam().name);
  editor->GetCommandSelector()->SetActivatedCommand(command);
  command->Release();  // the selector keeps it while it is active
  EXPECT_EQ(ORV_IsCmdActive(), GetParam().expected) << GetParam().name;
  editor->GetCommandSelector()->SetActivatedCommand(nullptr);
  EXPECT_EQ(ORV_IsCmdActive(), E_FAIL);
  // The current editor is cleared before the last Release here, so the global doesn't keep
  // pointing at an object that may be gone.
  NUVFrmEditor::SetCurrentEditor(nullptr);
  editor->Release();
}

// Names must match whole and in case: MeasBtwn counts, while MeasBtwnX and measbtwn do not.
INSTANTIATE_TEST_SUITE_P(
    Names, MeasureCommandTable,
    testing::Values(CommandCase{"MeasEdge", S_OK}, CommandCase{"MeasBtwn", S_OK},
                    CommandCase{"MeasInertiaCmd", S_OK}, CommandCase{"ZEBDistanceCmd", S_OK},
                    CommandCase{"MeasArcSection", S_OK}, CommandCase{"MeasBtwnX", E_FAIL},
                    CommandCase{"measbtwn", E_FAIL}, CommandCase{"NUVSiLaSectionCommand", E_FAIL},
                    CommandCase{"", E_FAIL}));

}  // namespace

// With no editor there is no selector to ask, and the answer must be a plain E_FAIL.
TEST(MeasureCommand, NoEditorMeansNoMeasure) {
  NUVFrmEditor::SetCurrentEditor(nullptr);
  EXPECT_EQ(ORV_IsCmdActive(), E_FAIL);
}
