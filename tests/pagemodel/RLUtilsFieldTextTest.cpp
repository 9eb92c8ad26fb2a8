// The printable text of fields: blobs print their contents unless a text
// handler speaks for them; other fields print their display text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "pagemodel/RLUtils.h"
#include "platform/data/ZConnection.h"
#include "platform/data/ZDataset.h"

TEST(RLUtilsFieldText, BlobsGiveTheirContents) {
  std::string file = testing::TempDir() + "vlx_fieldtext_" + std::to_string(getpid()) + ".db";
  {
    std::unique_ptr<TComponent> form(new TComponent(nullptr));
    auto *conn = new TZConnection(form.get());
    conn->Protocol = "sqlite-3";
    conn->Database = file;
    auto *q = new TZReadOnlyQuery(form.get());
    q->SetConnection(conn);
    q->SetSQLText("SELECT CAST('a long remark' AS TEXT) AS remark, 7 AS n");
    q->Open();
    TField *memo = q->FieldByName("remark");
    ASSERT_NE(dynamic_cast<TBlobField *>(memo), nullptr);
    EXPECT_EQ(RLUtils::FieldDisplayText(*memo), "a long remark");
    EXPECT_EQ(RLUtils::FieldDisplayText(*q->FieldByName("n")), "7");
    memo->OnGetText.Handler = [](TField *, std::string &text, bool) { text = "handled"; };
    EXPECT_EQ(RLUtils::FieldDisplayText(*memo), "handled");
  }
  unlink(file.c_str());
}
