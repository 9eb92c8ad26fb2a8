// The platform's controls on their own: children in their owner's order,
// colour and font that follow the parent while the parent flags are set, and
// the names of the alignments and anchors.
#include <gtest/gtest.h>

#include "platform/controls/Controls.h"

namespace {

TEST(Controls, ChildrenFollowTheParentsColourAndFontUntilSetThemselves) {
  TOwned<TComponent> root{new TComponent(nullptr)};
  auto *parent = new TCustomControl(root.get());
  auto *first = new TCustomControl(root.get());
  auto *second = new TCustomControl(root.get());
  second->SetParent(parent);
  first->SetParent(parent);
  ASSERT_EQ(parent->ControlCount(), 2);
  EXPECT_EQ(parent->ChildList()[0], first);
  EXPECT_EQ(parent->ChildList()[1], second);

  parent->SetColor(clYellow);
  EXPECT_FALSE(parent->ParentColor());
  EXPECT_EQ(first->Color(), clYellow);
  EXPECT_TRUE(first->ParentColor());
  second->SetColor(clRed);
  EXPECT_FALSE(second->ParentColor());
  parent->SetColor(clBlue);
  EXPECT_EQ(first->Color(), clBlue);
  EXPECT_EQ(second->Color(), clRed);

  TFont font;
  font.SetName("Courier New");
  font.SetSize(14);
  parent->SetFont(font);
  EXPECT_EQ(first->Font().Name(), "Courier New");
  EXPECT_EQ(first->Font().Size(), 14);
  EXPECT_TRUE(first->ParentFont());
  second->FontObject().SetSize(8);
  EXPECT_FALSE(second->ParentFont());
  second->SetParentFont(true);
  EXPECT_EQ(second->Font().Size(), 14);

  second->Free();
  ASSERT_EQ(parent->ControlCount(), 1);
  EXPECT_EQ(parent->ChildList().front(), first);
}

TEST(Controls, AlignmentAndAnchorNames) {
  EXPECT_EQ(Controls::AlignInfo().Value("alClient"), alClient);
  EXPECT_EQ(Controls::AlignInfo().Name(alCustom), "alCustom");
  EXPECT_EQ(Controls::AnchorKindInfo().Value("AKBOTTOM"), akBottom);
  EXPECT_EQ(Controls::AnchorKindInfo().Value("akMiddle"), -1);
}

} // namespace
