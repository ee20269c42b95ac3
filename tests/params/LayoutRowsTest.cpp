// Stacking optional rows: hidden rows leave no gap, every control of a hidden row is hidden.
#include <gtest/gtest.h>

#include "params/LayoutRows.h"

namespace tarq {
namespace {

// Checks how TObj_Ult_PrtParaManage stacks rows of controls. LayOut starts at the given top and
// gives each visible row its Height plus 6 pixels of spacing, moving and showing its controls.
// Hidden rows get no space, and their controls are hidden without being moved. LayOut returns the
// next free top. FakeControl records what it was told, so Placed and LastLogLine can be checked
// against it.
struct FakeControl : RowControl {
  bool shown = true;
  int top = -1;
  void SetShown(bool s) override { shown = s; }
  void SetTop(int t) override { top = t; }
};

TEST(LayoutRowsTest, VisibleRowsStackWithSixPixelSpacing) {
  FakeControl a1, a2, b1, c1;
  TObj_Ult_PrtParaManage rows;
  TObj_Ult_PrtPara* a = rows.Add();
  a->Name = "Bluetooth";
  a->Height = 40;
  a->AddControl(&a1);
  a->AddControl(&a2);
  TObj_Ult_PrtPara* b = rows.Add();
  b->Name = "CodePage";
  b->Height = 21;
  b->Visible = false;
  b->AddControl(&b1);
  TObj_Ult_PrtPara* c = rows.Add();
  c->Name = "Density";
  c->Height = 21;
  c->AddControl(&c1);

  // 10 + (40 + 6) + (21 + 6) = 83, the top just below the last visible row.
  EXPECT_EQ(rows.LayOut(10), 10 + 46 + 27);
  EXPECT_EQ(rows.Placed(), 2);
  EXPECT_TRUE(a1.shown);
  EXPECT_EQ(a1.top, 10);
  EXPECT_EQ(a2.top, 10);
  EXPECT_FALSE(b1.shown);
  // A hidden row's controls keep their top of -1; only shown rows are moved.
  EXPECT_EQ(b1.top, -1);
  EXPECT_EQ(c1.top, 56);  // directly below the first row: no gap for the hidden one
  EXPECT_EQ(rows.LastLogLine(),
            "Bluetooth,Top:10,TheHeight:40,SpaceOfHeight:6,sum:46; "
            "Density,Top:56,TheHeight:21,SpaceOfHeight:6,sum:27");

  a->Visible = false;
  b->Visible = true;
  // With the first row hidden, the other two rows are placed from 0: 27 + 27 = 54, so the
  // Bluetooth row takes no space.
  EXPECT_EQ(rows.LayOut(0), 54);
  EXPECT_FALSE(a1.shown);
  EXPECT_TRUE(b1.shown);
  EXPECT_EQ(b1.top, 0);
  EXPECT_EQ(c1.top, 27);
}

TEST(LayoutRowsTest, NoVisibleRowsReturnsTheStart) {
  TObj_Ult_PrtParaManage rows;
  // With nothing to place, LayOut returns the start it was given.
  EXPECT_EQ(rows.LayOut(25), 25);
  EXPECT_EQ(rows.Placed(), 0);
  rows.Add()->Visible = false;
  EXPECT_EQ(rows.LayOut(25), 25);
  rows.Clear();
  EXPECT_EQ(rows.Count(), 0u);
}

}  // namespace
}  // namespace tarq
