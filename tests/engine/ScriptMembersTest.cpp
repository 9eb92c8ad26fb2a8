// What report code reaches of the engine through the class registry beside
// the published properties: every event declares its parameters, public
// members answer, and members called at a time they cannot work raise.
#include <gmock/gmock.h>

#include "engine/RLBarcode.h"
#include "platform/data/DBClient.h"
#include "platform/data/DataClasses.h"
#include "tests/engine/PrepareTestTools.h"
#include "writers/RLHTMLFilter.h"

namespace {

// Runs member name of object with args; answers the call for its result and
// written-back arguments.
TMemberCall Call(TPersistent &object, const std::string &name, std::vector<TScriptCell> args = {}) {
  // FindMember answers null for an unknown name. Raising here makes a misspelt or unregistered
  // member fail its test with the name in the message instead of through a null pointer.
  const TMemberInfo *m = object.ClassType().FindMember(name);
  if (!m)
    throw EPropertyError("no member " + name);
  // One record serves both directions: the arguments go in through Args, and the member leaves its
  // Result and any changed arguments in the same record.
  TMemberCall call;
  call.Args = std::move(args);
  m->Call(object, call);
  return call;
}

// A public property read through the registry.
int64_t ReadOrd(TPersistent &object, const std::string &name) {
  // FindPublicProperty looks among the public properties, which are found separately from the
  // Properties() list that the event test walks.
  const TPropInfo *p = object.ClassType().FindPublicProperty(name);
  if (!p)
    throw EPropertyError("no property " + name);
  return p->GetOrd(object);
}

// A cell holds a plain value or an object pointer. Cell fills the value and leaves the pointer
// null; ObjectCell does the reverse, with an empty Variant.
TScriptCell Cell(Variant v) { return TScriptCell{std::move(v), nullptr}; }
TScriptCell ObjectCell(TObject *o) { return TScriptCell{Variant(), o}; }

TEST(ScriptMembers, EveryEventDeclaresItsParameters) {
  const TClassInfo *classes[] = {
      &TRLReport::StaticClass(),
      &TRLBand::StaticClass(),
      &TRLDetailGrid::StaticClass(),
      &TRLGroup::StaticClass(),
      &TRLSubDetail::StaticClass(),
      &TRLPanel::StaticClass(),
      &TRLLabel::StaticClass(),
      &TRLAngleLabel::StaticClass(),
      &TRLDBText::StaticClass(),
      &TRLMemo::StaticClass(),
      &TRLDBMemo::StaticClass(),
      &TRLImage::StaticClass(),
      &TRLDBImage::StaticClass(),
      &TRLDBResult::StaticClass(),
      &TRLSystemInfo::StaticClass(),
      &TRLDraw::StaticClass(),
      &TRLBarcode::StaticClass(),
      &TRLDBBarcode::StaticClass(),
      &TRLExpressionParser::StaticClass(),
      &TRLHTMLFilter::StaticClass(),
      &TZQuery::StaticClass(),
      &TZReadOnlyQuery::StaticClass(),
      &TZTable::StaticClass(),
      &TZStoredProc::StaticClass(),
      &TZConnection::StaticClass(),
      &TDataSource::StaticClass(),
      &TClientDataSet::StaticClass(),
      &TStringField::StaticClass(),
  };
  int events = 0;
  for (const TClassInfo *c : classes)
    for (const TPropInfo *p : c->Properties())
      if (p->Kind == pkMethod) {
        ++events;
        SCOPED_TRACE(c->Name() + "." + p->Name);
        // An assertion rather than an expectation, because the next two lines read through
        // EventType. The type's own name must match the one the property declares.
        ASSERT_NE(p->EventType, nullptr);
        EXPECT_EQ(p->EventType->Name, p->MethodType);
        EXPECT_FALSE(p->EventType->Params.empty());
      }
  // Guards against an empty pass: if the classes listed no events, the loop above would check
  // nothing and still succeed.
  EXPECT_GT(events, 40);
}

TEST(ScriptMembers, PublicMembersOfAPreparedReport) {
  TPrepareHost h;
  TDataSource *src = h.Rows(3);
  h.report->SetDataSource(src);
  TRLBand *detail = h.Band(h.report, btDetail, 20, "D", src);
  // Everything below reads what the preparation left behind, so a failed one ends the test here.
  // The page number and page count of 1 rest on these few 20-high detail bands fitting one page.
  ASSERT_TRUE(h.report->Prepare());
  TRLCustomReport &r = *h.report;
  EXPECT_EQ(ReadOrd(r, "PageNumber"), 1);
  EXPECT_EQ(Call(*detail, "FindParentReport").Result.Object, &r);
  EXPECT_EQ(ReadOrd(r, "ReportState"), rsReady);
  EXPECT_FALSE(r.ClassType().FindPublicProperty("PageIndex")->Writable());
  TRLGraphicStorage &pages = *r.Pages();
  EXPECT_EQ(Call(r, "Pages").Result.Object, &pages);
  EXPECT_EQ(ReadOrd(pages, "PageCount"), 1);
  // The default property is indexed, so it is reached as a member call with the page index in
  // Args, not through GetOrd. Index 0 is the first page; with a PageCount of 1, index 1 is already
  // out of range.
  const TMemberInfo *page = pages.ClassType().DefaultProperty();
  ASSERT_NE(page, nullptr);
  TMemberCall at;
  at.Args = {Cell(Variant(0))};
  page->Call(pages, at);
  EXPECT_EQ(at.Result.Object, pages.Pages(0));
  // A page index out of range raises rather than answering nil.
  at.Args = {Cell(Variant(1))};
  EXPECT_THROW(page->Call(pages, at), EListError);
  // Outside the preparation the pager's operations refuse.
  EXPECT_THROW(Call(r, "NewPage"), ERLReportError);
  EXPECT_THROW(Call(*detail, "Surface"), ERLReportError);
}

TEST(ScriptMembers, SortedBandsCreatedFilledAndRead) {
  TPrepareHost h;
  TRLBand *a = NewBand(h.form.get(), h.report, btDetail, "A");
  TRLBand *b = NewBand(h.form.get(), h.report, btHeader, "B");
  a->SetTop(50);
  // Report code creates sorted band lists and settings objects without an owner.
  for (const TClassInfo *c : {&TRLBorders::StaticClass(), &TRLMargins::StaticClass(),
                              &TRLPageSetup::StaticClass(), &TRLRealBounds::StaticClass(),
                              &TRLBackground::StaticClass(), &TRLDegradeEffect::StaticClass()}) {
    // Creation is asked about before it is tried, so a class without a factory is reported by
    // name. The unique_ptr then frees each object, as it has no owner to do so.
    ASSERT_TRUE(c->CanCreateObject()) << c->Name();
    std::unique_ptr<TPersistent> settings(c->CreateObject());
    EXPECT_EQ(settings->ClassName(), c->Name());
  }
  ASSERT_TRUE(TRLSortedBands::StaticClass().CanCreateObject());
  std::unique_ptr<TPersistent> sorted(TRLSortedBands::StaticClass().CreateObject());
  // Both bands go in through the same call. The list files them by band type, which is why the
  // btDetail list below holds one band and not two.
  Call(*sorted, "Add", {ObjectCell(a)});
  Call(*sorted, "Add", {ObjectCell(b)});
  const TMemberInfo *list = sorted->ClassType().FindMember("List");
  TMemberCall read;
  read.Args = {Cell(Variant(static_cast<int>(btDetail)))};
  list->Call(*sorted, read);
  // The result comes back as a plain object pointer, so ClassCast checks that it really is a
  // control list, and the null check stops the test before it is used.
  auto *details = ClassCast<TRLControlList>(static_cast<TPersistent *>(read.Result.Object));
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(ReadOrd(*details, "Count"), 1);
  TMemberCall item;
  item.Args = {Cell(Variant(0))};
  details->ClassType().DefaultProperty()->Call(*details, item);
  EXPECT_EQ(item.Result.Object, a);
  item.Args = {Cell(Variant(1))};
  // Count is 1, so index 1 is the first one past the end.
  EXPECT_THROW(details->ClassType().DefaultProperty()->Call(*details, item), EListError);
  const TMemberInfo *printed = sorted->ClassType().FindMember("Printed");
  TMemberCall flag;
  // For a write the band type stays in Args as the index and the new value travels in Result. The
  // read that follows reuses the record with the same index.
  flag.Args = {Cell(Variant(static_cast<int>(btHeader)))};
  flag.Result = Cell(Variant(true));
  printed->Write(*sorted, flag);
  printed->Call(*sorted, flag);
  EXPECT_TRUE(flag.Value<bool>());
  // A band type beyond the seven raises instead of reading past the lists.
  flag.Args = {Cell(Variant(7))};
  // Band types run from 0 to 6, so 7 is the first invalid index.
  EXPECT_THROW(printed->Call(*sorted, flag), ERangeError);
}

} // namespace
