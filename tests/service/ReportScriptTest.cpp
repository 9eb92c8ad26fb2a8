// Report scripts over a real report: what scripts reach of the report, its
// bands, pages, data and the offered libraries, what they cannot reach (a
// connection's secrets, members the engine does not offer, freed pages), the
// objects they create, and their event hooks beside the definition's own
// handlers while the report prepares.
#include <gmock/gmock.h>

#include "pagemodel/RLUtils.h"
#include "platform/data/DataClasses.h"
#include "platform/script/ScriptLibrary.h"
#include "platform/script/Scripter.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormData.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"
#include "service/ReportScriptLibraries.h"
#include "tests/engine/PrepareTestTools.h"

namespace {

// Runs Pascal scripts against a live report and checks what they can read, draw, create and hook.
// TScriptReport builds a form as text, with this function turning the script into quoted form
// strings, then streams it in and keeps pointers to the report and the scripter. Tests call script
// routines by name, prepare the report and inspect the texts or page objects it gives. Hooks and
// drawing handlers have to be set before Prepare, because they run during it. Bitmap tests pass
// objects out through a small script library into a global list of weak references.
std::string Quoted(const std::string &script) {
  std::string lines;
  size_t start = 0;
  // Running up to and including the size gives an empty last line for text that ends in a newline:
  // "a\n" becomes 'a' and ''.
  while (start <= script.size()) {
    size_t end = script.find('\n', start);
    if (end == std::string::npos)
      end = script.size();
    std::string quoted;
    // Form text writes a quote inside a string as two quotes.
    for (char ch : script.substr(start, end - start))
      quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    lines += "\n      '" + quoted + "'";
    start = end + 1;
  }
  return lines;
}

// A definition read as the runner reads it: a query of rows K = 1..rows, a
// query of one parameter N, a report whose detail band (of class and
// properties detail) prints K and whose BeforePrint is bound to the script's
// OwnPrint, and a form scripter holding script.
struct TScriptReport {
  // The detail argument goes in right after "object D:", so it can carry properties on further
  // lines after the class name, as the grid test does with ColCount.
  TScriptReport(const std::string &script, int rows = 3, int detailHeight = 20,
                const std::string &detail = "TRLBand") {
    // All classes and script libraries must be registered before the form is read, since the
    // reader creates components by class name.
    RLReport::RegisterClasses();
    DataClasses::RegisterClasses();
    Scripting::RegisterClasses();
    Classes::RegisterClass(TControlTestForm::StaticClass());
    ReportScriptLibraries::RegisterLibraries();
    // The process number keeps test programs running side by side from sharing a database file.
    db = testing::TempDir() + "vlx_script_" + std::to_string(getpid()) + ".db";
    // BeforePrint is written into the form just when the script declares the routine, so that the
    // form does not name a missing handler. Renaming OwnPrint in a script is thus enough to leave
    // the band unbound.
    bool bound = script.find("procedure OwnPrint") != std::string::npos;
    // The recursive query starts at 1 and adds rows while K is below the limit: 3 gives 1, 2, 3,
    // and 1 gives a single row. The password stands both in its own property and in Properties, so
    // that both ways to it can be tested.
    std::string text =
        "object Form1: TControlTestForm\n"
        "  object Conn: TZConnection\n"
        "    Protocol = 'sqlite-3'\n"
        "    Database = '" +
        db +
        "'\n"
        "    Password = 's3cret'\n"
        "    Properties.Strings = ('password=s3cret')\n"
        "  end\n"
        "  object Q: TZReadOnlyQuery\n"
        "    Connection = Conn\n"
        "    SQL.Strings = ('with recursive r(K) as (select 1 union all select K + 1 from r where "
        "K < " +
        std::to_string(rows) +
        ") select K from r')\n"
        "    Active = True\n"
        "  end\n"
        "  object Q2: TZReadOnlyQuery\n"
        "    Connection = Conn\n"
        "    SQL.Strings = ('select :N * 10 as V')\n"
        "  end\n"
        "  object Source: TDataSource\n"
        "    DataSet = Q\n"
        "  end\n"
        "  object Report1: TRLReport\n"
        "    DataSource = Source\n"
        "    object D: " +
        detail +
        "\n"
        "      Height = " +
        std::to_string(detailHeight) + "\n" + (bound ? "      BeforePrint = OwnPrint\n" : "") +
        "      object K1: TRLDBText\n"
        "        DataField = 'K'\n"
        "        DataSource = Source\n"
        "        Text = 'K'\n"
        "      end\n"
        "      object P1: TRLPanel\n"
        "        Left = 300\n"
        "      end\n"
        "    end\n"
        "  end\n"
        "  object S1: TatPascalFormScripter\n"
        "    SourceCode.Strings = (" +
        Quoted(script) +
        ")\n"
        "  end\n"
        "end\n";
    // The text goes through the binary resource form, which is what the component reader takes.
    std::string bytes = FormData::WriteResource(FormText::Parse(text));
    form.reset(new TControlTestForm(nullptr));
    TBytesStream stream(bytes);
    // The method lookup lets the reader bind the name OwnPrint to the script's routine.
    ComponentReader::ReadComponentRes(stream, form.get(), Scripting::MethodLookup());
    // The names here must match those in the form text: a static_cast does not notice a component
    // of another class.
    report = static_cast<TRLReport *>(form->FindComponent("Report1"));
    report->ShowProgress = false;
    scripter = static_cast<TatPascalFormScripter *>(form->FindComponent("S1"));
  }
  // The form goes first, and the connection with it, so that the database file is no longer in use
  // when it is removed.
  ~TScriptReport() {
    form.reset();
    unlink(db.c_str());
  }
  // Runs a routine without arguments; an error in the script reaches the test as an exception.
  Variant Call(const std::string &routine) {
    std::vector<Variant> none;
    return scripter->CallRoutine(routine, none);
  }
  // Joins the texts of all pages in page order, so counts taken from it are for the whole report.
  std::vector<std::string> Texts() {
    std::vector<std::string> all;
    for (auto &page : TPrepareHost::PageTexts(*report->Pages()))
      for (auto &t : page)
        all.push_back(t);
    return all;
  }
  std::string db;
  TOwned<TControlTestForm> form;
  // Both pointers refer to components found in form and are not valid once it is reset.
  TRLReport *report = nullptr;
  TatPascalFormScripter *scripter = nullptr;
};

// What a script reads of a prepared report; a member no class offers, or a
// secret, raises.
TEST(ReportScripts, WhatScriptsReachOfAPreparedReport) {
  struct TCase {
    const char *Expression;
    const char *Expected; // the value as text, or "error: " and a part of the message
  } cases[] = {
      {"Report1.PageNumber", "1"},
      {"Report1.Pages.PageCount", "1"},
      {"Report1.Pages[0].ObjectCount > 0", "True"},
      {"Report1.ReportState = rsReady", "True"},
      {"Report1.PageIndex", "0"},
      {"Report1.PrinterMetrics.PPIX = Report1.PrinterMetrics.PPIY", "True"},
      {"TRLCustomDBControl.Create(D).ClassName", "TRLCustomDBControl"},
      {"D.FindParentReport = Report1", "True"},
      {"D.Parent = Report1", "True"},
      {"D.Holdeds.Count", "0"},
      {"Report1.SortedBands.List[btDetail].Count", "1"},
      {"Report1.SortedBands.List[btDetail][0] = D", "True"},
      {"Report1.SortedBands.Printed[btTitle]", "False"},
      {"D.ClientRect.Right = D.Width", "True"},
      {"Q.Active", "True"},
      {"Q.FieldByName('K').FieldName", "K"},
      {"Q.Connection.Database <> ''", "True"},
      {"MAXPAGECACHE", "5"},
      {"MetaTextAlignmentCenter", "3"},
      {"opSum", "4"},
      {"FormatFileExt('pdf')", ".pdf"},
      {"RectWidth(D.ClientRect) = D.Width", "True"},
      {"Copy('abcdef', 2, 3) + IntToStr(Length('abc'))", "bcd3"},
      {"Round(2.5) + Round(3.5) + Trunc(-1.5)", "5"},
      {"YearOf(EncodeDate(2024, 2, 29)) + DaysInMonth(EncodeDate(2024, 2, 1))", "2053"},
      {"FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), 1))", "2024-02-29"},
      {"VarIsNull(Null) and VarIsEmpty(Unassigned)", "True"},
      {"UpperCase(Trim('  ab ')) + QuotedStr('c')", "AB'c'"},
      {"Report1.Pages[1]", "error: List index out of bounds (1)"},
      {"Report1.Pages[0].NoSuchMember", "error: NoSuchMember"},
      {"Report1.SaveToStream", "error: SaveToStream"},
      {"D.Surface", "error: the surface is closed"},
      {"Report1.NewPage", "error: the report is not being prepared"},
      {"Conn.Password", "error: Password"},
      {"Q.Connection.Password", "error: Password"},
      {"Source.DataSet.Connection.Password", "error: Password"},
      {"Conn.Properties", "error: Properties"},
  };
  // Every expression gets a function of its own, F0, F1 and so on, in one script. An unknown
  // member therefore has to raise when its function is called, and must not keep the other
  // functions from running.
  std::string script;
  int n = 0;
  for (const TCase &c : cases)
    script += "function F" + std::to_string(n++) + ": Variant; begin Result := " + c.Expression +
              " end;\n";
  TScriptReport r(script);
  // Prepared before the calls, because many expressions read the finished pages. There is one
  // page, so Pages[1] is out of bounds.
  ASSERT_TRUE(r.report->Prepare()) << r.report->PrepareErrorText;
  n = 0;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Expression);
    std::string expected = c.Expected;
    try {
      // The counter moves on before the call is made, so a routine that raises does not shift the
      // numbers of those after it.
      Variant v = r.Call("F" + std::to_string(n++));
      // A case that expects an error but gets a value fails here, because no value reads "error:
      // ...".
      EXPECT_EQ(v.AsString(), expected);
    } catch (const Exception &e) {
      // An exception in a case that expects a value stops the test with its message. The prefix is
      // 7 characters long, and the rest is the part looked for.
      ASSERT_EQ(expected.rfind("error: ", 0), 0u) << e.Message;
      EXPECT_THAT(e.Message, testing::HasSubstr(expected.substr(7)));
    }
  }
}

// Tries three ways in: the connection itself, the connection reached through a query, and the
// password inside Properties.
TEST(ReportScripts, SecretsCannotBeWritten) {
  TScriptReport r("procedure A; begin Conn.Password := 'x' end;\n"
                  "procedure B; begin Q.Connection.Password := 'x' end;\n"
                  "procedure C; begin Conn.Properties := 'password=x' end;\n");
  for (const char *routine : {"A", "B", "C"})
    EXPECT_THROW(r.Call(routine), Exception) << routine;
  // Read from the C++ object, past the script engine, to show that the refused assignments changed
  // nothing.
  auto *conn = static_cast<TZConnection *>(r.form->FindComponent("Conn"));
  EXPECT_EQ(conn->Password, "s3cret");
  EXPECT_EQ(conn->Properties[0], "password=s3cret");
}

// A script draws on the band's parent surface (shapes, texts and a bitmap of
// its own), creates a label in the band, and creates, fills, reads and frees
// sorted band lists and string lists.
TEST(ReportScripts, DrawingCreatingAndFreeing) {
  // The main block hooks P1's drawing and adds a label to the band. Kept and Lists are created
  // there and not freed by the script, while Sorted and Strings free what they make themselves.
  TScriptReport r("var L: TRLLabel; Kept: TStringList; Lists: TRLSortedBands; Counted: Integer;\n"
                  "procedure DrawOn(Sender: TObject; Surface: TRLGraphicSurface; Rect: TRect);\n"
                  "var B: TBitmap;\n"
                  "begin\n"
                  "  Surface.Rectangle(Rect.Left, Rect.Top, Rect.Left + 4, Rect.Top + 4);\n"
                  "  Surface.TextOut(Rect.Left, Rect.Top, 'drawn');\n"
                  "  B := NewBitmap(6, 4);\n"
                  "  Surface.Draw(Rect.Left, Rect.Top, B, False);\n"
                  "  Surface.StretchDraw(Rect, B, True);\n"
                  "  Surface.DrawProportional(Rect, B, True);\n"
                  "  Surface.DrawCropped(Rect, B, False);\n"
                  "  B.Free\n"
                  "end;\n"
                  "function Sorted: Integer;\n"
                  "var S: TRLSortedBands;\n"
                  "begin\n"
                  "  S := TRLSortedBands.Create;\n"
                  "  S.Add(D);\n"
                  "  S.Printed[btDetail] := True;\n"
                  "  Result := S.List[btDetail].Count;\n"
                  "  if S.Printed[btDetail] then Result := Result + 10;\n"
                  "  S.Destroy\n"
                  "end;\n"
                  "function Strings: string;\n"
                  "var T: TStringList;\n"
                  "begin\n"
                  "  T := TStringList.Create;\n"
                  "  T.Add('a=1'); T.Add('b=2');\n"
                  "  Result := IntToStr(T.Count) + T.Strings[1] + T.Values['a'];\n"
                  "  T.Free\n"
                  "end;\n"
                  "begin\n"
                  "  P1.OnDraw := DrawOn;\n"
                  "  L := TRLLabel.Create(D);\n"
                  "  L.Parent := D;\n"
                  "  L.Left := 100;\n"
                  "  L.Caption := 'made';\n"
                  // Left to the scripter, which frees them with itself.
                  "  Kept := TStringList.Create;\n"
                  "  Kept.Add('kept');\n"
                  "  Lists := TRLSortedBands.Create\n"
                  "end.\n");
  // Runs the main block before preparing, or there would be neither a label nor a drawing handler
  // when the bands print.
  r.scripter->RunMainBlock();
  ASSERT_TRUE(r.report->Prepare()) << r.report->PrepareErrorText;
  std::vector<std::string> texts = r.Texts();
  // Three rows print three bands, so the drawn text and the created label come out three times
  // each.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "drawn"), 3);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "made"), 3);
  TRLGraphicSurface *page = r.report->Pages()->Pages(0);
  int rectangles = 0;
  std::vector<TRLImageObject *> images;
  for (int i = 0; i < page->ObjectCount(); ++i) {
    // Adds 1 when the cast succeeds and 0 otherwise.
    rectangles += dynamic_cast<TRLRectangleObject *>(page->Objects(i)) != nullptr;
    if (auto *image = dynamic_cast<TRLImageObject *>(page->Objects(i)))
      images.push_back(image);
  }
  EXPECT_EQ(rectangles, 3);
  // Draw, StretchDraw, DrawProportional and DrawCropped on each of three draws.
  ASSERT_EQ(images.size(), 12u);
  // The script frees its bitmap at the end of each drawing, so the page must hold the image data
  // itself.
  for (TRLImageObject *image : images)
    EXPECT_EQ(image->Data.substr(0, 3), "BMP");
  // The first image comes from Draw, which keeps the bitmap's own size of 6 by 4.
  const TRLMetaRect &drawn = images[0]->BoundsRect;
  EXPECT_EQ(drawn.Right - drawn.Left, 6);
  EXPECT_EQ(drawn.Bottom - drawn.Top, 4);
  // The second image comes from StretchDraw, which was given True as its last argument.
  EXPECT_TRUE(images[1]->Parity);
  // One band in the detail list, plus 10 because the printed flag was set and read back.
  EXPECT_EQ(r.Call("Sorted").AsInteger(), 11);
  // Made of the count "2", the second line "b=2" and the value of a, "1".
  EXPECT_EQ(r.Call("Strings").AsString(), "2b=21");
}

// A script reads a field's value and a parameter's, and writes the parameter
// before it opens the query again; a field's value is read-only.
TEST(ReportScripts, FieldAndParameterValues) {
  // Q2 is closed before its parameter is changed and opened again after, so the second V reflects
  // the new N.
  TScriptReport r("function Values: string;\n"
                  "begin\n"
                  "  Q.Close; Q.Open;\n"
                  "  Result := VarToStr(Q.FieldByName('K').Value + 1);\n"
                  "  Q2.ParamByName('N').Value := 4;\n"
                  "  Q2.Open;\n"
                  "  Result := Result + ',' + VarToStr(Q2.ParamByName('N').Value) + ',' +\n"
                  "    VarToStr(Q2.FieldByName('V').Value);\n"
                  "  Q2.Close;\n"
                  "  Q2.ParamByName('N').Value := Q2.ParamByName('N').Value + 3;\n"
                  "  Q2.Open;\n"
                  "  Result := Result + ',' + VarToStr(Q2.FieldByName('V').Value)\n"
                  "end;\n"
                  "procedure WriteField; begin Q.FieldByName('K').Value := 5 end;\n");
  // K is 1, so the first figure is 1 + 1 = 2. N is 4 and V is 4 * 10 = 40; then N becomes 4 + 3 =
  // 7 and V is 70.
  EXPECT_EQ(r.Call("Values").AsString(), "2,4,40,70");
  try {
    r.Call("WriteField");
    ADD_FAILURE() << "no error";
  } catch (const EScriptError &e) {
    // The message is checked too, so that another script error cannot pass for the refusal.
    EXPECT_THAT(e.Message, testing::HasSubstr("Value is read-only"));
  }
}

// A detail grid tells a script which cell the record prints in; the script
// cannot move it.
TEST(ReportScripts, GridCellIndices) {
  // Five records go into a grid of two columns. The hook notes the cell before each record prints,
  // and Taken returns the notes after the preparation.
  TScriptReport r("var Cells: string;\n"
                  "procedure Cell(Sender: TObject; var PrintIt: Boolean);\n"
                  "begin Cells := Cells + IntToStr(D.ColIndex) + ',' + IntToStr(D.RowIndex) + ';' "
                  "end;\n"
                  "procedure SetHook; begin D.BeforePrint := Cell end;\n"
                  "procedure MoveCell; begin D.ColIndex := 1 end;\n"
                  "function Taken: string; begin Result := Cells end;\n",
                  5, 20, "TRLDetailGrid\n      ColCount = 2");
  r.Call("SetHook");
  ASSERT_TRUE(r.report->Prepare()) << r.report->PrepareErrorText;
  // The pairs are column, then row, both from 0. Columns fill first, and the fifth record starts a
  // third row alone.
  EXPECT_EQ(r.Call("Taken").AsString(), "0,0;1,0;0,1;1,1;0,2;");
  EXPECT_THROW(r.Call("MoveCell"), EScriptError);
}

// The objects a script hands to the test through Keep, held as scripts hold them.
std::vector<TWeakRef> g_kept;

// A static object, so that registering and unregistering refer to the same library.
const TScriptLibrary &ProbeLibrary() {
  static const TScriptLibrary lib =
      TScriptLibrary("TatProbeLibrary", "Probe")
          .Procedure("Keep", {Param<TObject *>("O")},
                     [](TMemberCall &c) { g_kept.emplace_back(c.Args.at(0).Object); });
  return lib;
}

// Null when the object has been freed or is of another class; an index beyond what was kept
// throws.
template <class T> T *Kept(size_t i) { return dynamic_cast<T *>(g_kept.at(i).Get()); }

// The hexadecimal text of a bitmap as a form file stores its property.
std::string BitmapHex(const TBitmap &bitmap) {
  TMemoryStream file;
  bitmap.SaveToStream(file);
  std::string hex;
  // The length comes first as four bytes, lowest byte first, and the file's bytes follow: a length
  // of 16 is written 10000000.
  uint32_t length = uint32_t(file.Size());
  for (int i = 0; i < 4; ++i)
    hex += RLUtils::ByteToHex(uint8_t(length >> (8 * i)));
  for (uint8_t b : file.Bytes())
    hex += RLUtils::ByteToHex(b);
  return hex;
}

// The order of the Keep calls fixes the indices used in the test: Sizes adds 0 and 1, FromHex 2,
// Turn 3 and Scratch 4. Another Keep in between would shift them.
const char *const kBitmaps =
    "uses Probe;\n"
    "function Sizes: string;\n"
    "var B: TBitmap; R: TRLBitmap;\n"
    "begin\n"
    "  B := NewBitmap(5, 3);\n"
    "  R := RotatedBitmap(B, 90);\n"
    "  Result := IntToStr(B.Width) + 'x' + IntToStr(B.Height) + ' ' + IntToStr(R.Width) +\n"
    "    'x' + IntToStr(R.Height);\n"
    "  Keep(B); Keep(R);\n"
    "  R := RotatedBitmap(B, 0);\n"
    "  Result := Result + ' ' + IntToStr(R.Width) + 'x' + IntToStr(R.Height)\n"
    "end;\n"
    "function FromHex(Hex: string): string;\n"
    "var B: TBitmap;\n"
    "begin\n"
    "  B := HexToBitmap(Hex);\n"
    "  Keep(B);\n"
    "  Result := IntToStr(B.Width) + 'x' + IntToStr(B.Height)\n"
    "end;\n"
    "procedure Turn(Hex: string);\n"
    "var S, D: TBitmap; C, O: TPoint;\n"
    "begin\n"
    "  S := HexToBitmap(Hex);\n"
    "  D := NewBitmap(4, 3);\n"
    "  C.X := 1; C.Y := 1; O.X := 1; O.Y := 0;\n"
    "  RotateBitmap(S, D, C, O, 90);\n"
    "  Keep(D)\n"
    "end;\n"
    "function Scratch: Integer;\n"
    "begin Keep(ScratchBitmap); Result := ScratchBitmap.Width end;\n"
    "function Bounds(Angle: Double): string;\n"
    "var P: TPoint; F: TFont;\n"
    "begin\n"
    "  K1.Font.Name := 'Arial'; K1.Font.Size := 20; F := K1.Font;\n"
    "  P := TextBounds('Abc', F, Angle);\n"
    "  Result := IntToStr(P.X) + ',' + IntToStr(P.Y)\n"
    "end;\n"
    "function UseFreed: Integer;\n"
    "var B: TBitmap; begin B := NewBitmap(2, 2); B.Free; Result := B.Width end;\n"
    "procedure RotateFreed;\n"
    "var B: TBitmap; begin B := NewBitmap(2, 2); B.Free; RotatedBitmap(B, 90) end;\n"
    "procedure FreeScratch; begin ScratchBitmap.Free end;\n"
    "procedure RotateNil; begin RotatedBitmap(nil, 90) end;\n"
    "procedure FontOfAControl; begin TextBounds('x', K1, 0) end;\n"
    "procedure NarrowType; var R: TRLBitmap; begin R := NewBitmap(1, 1) end;\n";

TEST(ReportScripts, BitmapsAndTextBounds) {
  // Registered before the script is read, because its uses clause names Probe.
  ScriptLibraries::RegisterLibrary(ProbeLibrary(), false);
  // The list is global, so entries left from before would shift the indices.
  g_kept.clear();
  auto call = [](TScriptReport &r, const char *routine, std::vector<Variant> args = {}) {
    return r.scripter->CallRoutine(routine, args).AsString();
  };
  // The six pixels run from one to six times the same number and so all differ, which lets a
  // flipped or shifted row show up.
  TBitmap tiny(2, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      tiny.ScanLine(y)[x] = 0x102030u * uint32_t(1 + x + 2 * y);
  std::string hex = BitmapHex(tiny);
  {
    // This block ends the scripter's life before the checks below it, which look at what was freed
    // with it.
    TScriptReport r(kBitmaps);
    // W x H turned by 90 degrees is (H - 1) x (W - 1), unturned (W - 1) x (H - 1).
    EXPECT_EQ(call(r, "Sizes"), "5x3 2x4 4x2");
    EXPECT_EQ(call(r, "FromHex", {Variant(hex)}), "2x3");
    // Index 2 follows the two bitmaps kept by Sizes.
    auto *decoded = Kept<TRLBitmap>(2);
    ASSERT_NE(decoded, nullptr);
    // The decoded bitmap must be an object of its own, not the shared scratch bitmap.
    EXPECT_NE(decoded, &RLUtils::ScratchBitmap());
    // Row 2, column 1 is the last pixel, so the decoding got to the end of the data.
    EXPECT_EQ(decoded->ScanLine(2)[1], tiny.ScanLine(2)[1]);
    // The text promises 16 bytes, but two follow. The decoding raises before Keep is reached, so
    // no entry is added and Turn still gets index 3.
    EXPECT_THROW(call(r, "FromHex", {Variant(std::string("10000000424D"))}), EInvalidGraphic);

    call(r, "Turn", {Variant(hex)});
    // The same rotation is done directly in C++ with the script's size, centre, offset and angle.
    // Comparing pixel by pixel shows that the script's points and bitmaps arrive unchanged.
    TBitmap expected(4, 3);
    RLUtils::RotateBitmap(tiny, expected, Point(1, 1), Point(1, 0), 90);
    auto *turned = Kept<TBitmap>(3);
    ASSERT_NE(turned, nullptr);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(turned->ScanLine(y)[x], expected.ScanLine(y)[x]) << x << "," << y;

    EXPECT_EQ(call(r, "Scratch"), "1");
    TCustomControl &k1 = dynamic_cast<TCustomControl &>(*r.form->FindComponent("K1"));
    for (double angle : {0.0, 90.0}) {
      SCOPED_TRACE(angle);
      // The script call comes first because it sets K1's font to Arial 20, and the direct
      // measurement below uses that same font.
      std::string bounds = call(r, "Bounds", {Variant(angle)});
      TPoint direct = RLUtils::TextBounds("Abc", k1.Font(), angle);
      EXPECT_EQ(bounds, std::to_string(direct.X) + "," + std::to_string(direct.Y));
    }
    // The script's font settings must reach the control itself, not a copy.
    EXPECT_EQ(k1.Font().Size(), 20);

    // Errors found by the script engine, such as a freed object or a wrong type, are EScriptError.
    // Passing nil is refused by the routine itself, with an exception of another class.
    struct TError {
      const char *Routine;
      const char *Message;
      bool ScriptError; // else the routine's own exception
    } errors[] = {
        {"UseFreed", "The object has been freed", true},
        {"RotateFreed", "The object has been freed", true},
        {"FreeScratch", "Cannot free a TRLBitmap", true},
        {"RotateNil", "RotatedBitmap needs an object, not nil", false},
        {"FontOfAControl", "A TFont is expected", true},
        {"NarrowType", "Cannot assign a TBitmap to a TRLBitmap", true},
    };
    for (const TError &e : errors) {
      SCOPED_TRACE(e.Routine);
      try {
        call(r, e.Routine);
        ADD_FAILURE() << "no error";
      } catch (const Exception &x) {
        EXPECT_THAT(x.Message, testing::HasSubstr(e.Message));
        // The message alone does not tell which side raised, so the class is compared as well.
        EXPECT_EQ(dynamic_cast<const EScriptError *>(&x) != nullptr, e.ScriptError);
      }
    }
    // The refused FreeScratch left the shared bitmap in place.
    EXPECT_EQ(RLUtils::ScratchBitmap().Width(), 1);
    // While the scripter lives, so do the objects it made, even though the routines that created
    // them have returned.
    for (size_t i = 0; i < g_kept.size(); ++i)
      EXPECT_NE(g_kept[i].Get(), nullptr) << i;
  }
  // What the routines made went with the scripter; the scratch bitmap stays.
  ASSERT_EQ(g_kept.size(), 5u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(g_kept[i].Expired()) << i;
  EXPECT_EQ(g_kept[4].Get(), &RLUtils::ScratchBitmap());
  // Both the list and the library registration are global and are cleared for the tests that
  // follow.
  g_kept.clear();
  ScriptLibraries::UnRegisterLibrary(ProbeLibrary());
}

// A page kept in a global after five further pages have entered the cache
// has been freed: using it raises, and nothing reads freed memory.
TEST(ReportScripts, APageLeftTheCacheRaises) {
  // Twenty bands of height 290 fit three to a page, which gives six full pages and a seventh with
  // two.
  TScriptReport r("var P: TRLGraphicSurface;\n"
                  "procedure Keep; begin P := Report1.Pages[0] end;\n"
                  "function Use: Integer; begin Result := P.ObjectCount end;\n",
                  20, 290);
  ASSERT_TRUE(r.report->Prepare()) << r.report->PrepareErrorText;
  TRLGraphicStorage &pages = *r.report->Pages();
  // The loop below asks for pages 1 to 5, so they must exist.
  ASSERT_EQ(pages.PageCount(), 7);
  r.Call("Keep");
  // The page is still in the cache here, so the reference works.
  EXPECT_GT(r.Call("Use").AsInteger(), 0);
  // The cache holds five pages, so asking for five others pushes out page 0.
  for (int i = 1; i <= 5; ++i)
    pages.Pages(i);
  EXPECT_THROW(r.Call("Use"), EScriptError);
}

// The handlers add their names to Order, and Taken returns it and clears it, so that each
// preparation is read separately. OwnPrint refuses the band, and Hook writes + or - for the
// PrintIt it was handed, which shows whether it ran before or after OwnPrint.
const char *const kHooks =
    "var Order: string;\n"
    "procedure OwnPrint(Sender: TObject; var PrintIt: Boolean);\n"
    "begin Order := Order + 'own;'; PrintIt := False end;\n"
    "procedure Hook(Sender: TObject; var PrintIt: Boolean);\n"
    "begin if PrintIt then Order := Order + 'hook+;' else Order := Order + 'hook-;' end;\n"
    "procedure Hook2(Sender: TObject; var PrintIt: Boolean);\n"
    "begin Order := Order + 'hook2;' end;\n"
    "procedure Skip(Sender: TObject; RecNo, CopyNo: Integer; var Eof: Boolean;\n"
    "  var RecordAction: TRLRecordAction);\n"
    "begin if Q.FieldByName('K').Value = 2 then RecordAction := raIgnoreIt end;\n"
    "procedure OneArg(Sender: TObject); begin end;\n"
    "procedure SetHook; begin D.BeforePrint := Hook end;\n"
    "procedure SetTwice; begin D.BeforePrint := Hook; D.BeforePrint := Hook2 end;\n"
    "procedure Unhook; begin D.BeforePrint := nil end;\n"
    "procedure SetSkip; begin Report1.OnDataRecord := Skip end;\n"
    "procedure WrongArity; begin D.BeforePrint := OneArg end;\n"
    "function Taken: string; begin Result := Order; Order := '' end;\n";

// Hooks beside the stream-bound BeforePrint of a band, under each mode, over
// one record: the order of the calls and the PrintIt the next handler sees.
TEST(ReportScripts, HooksBesideTheBoundHandlerWhileThePreparationRuns) {
  // At the bottom, the hook runs after OwnPrint and sees False. On top, it sees True, but OwnPrint
  // still refuses the band. Replacing drops OwnPrint, so the band prints its one K.
  struct TCase {
    TEventSetMode Mode;
    const char *Order;
    int Printed; // K texts on the page
  } cases[] = {
      {esAddEventOnBottom, "own;hook-;", 0},
      {esAddEventOnTop, "hook+;own;", 0},
      {esReplaceEvent, "hook+;", 1},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Mode);
    TScriptReport r(kHooks, 1);
    // The mode is set before the script assigns its hook, as it decides where that hook goes.
    r.scripter->EventSetMode = c.Mode;
    r.Call("SetHook");
    ASSERT_TRUE(r.report->Prepare()) << r.report->PrepareErrorText;
    EXPECT_EQ(r.Call("Taken").AsString(), c.Order);
    EXPECT_EQ(static_cast<int>(r.Texts().size()), c.Printed);
    // Giving the events back leaves the bound handler alone.
    r.scripter->EventBroker().RestoreEvents();
    // The same report is prepared a second time; Taken emptied Order above, so what it returns
    // next comes from this run alone.
    ASSERT_TRUE(r.report->Prepare());
    EXPECT_EQ(r.Call("Taken").AsString(), "own;");
  }
}

// Assigning a second hook replaces the script's first one instead of adding to it, so "hook" does
// not appear in the order.
TEST(ReportScripts, HooksReplacedRemovedAndRefused) {
  TScriptReport r(kHooks, 1);
  r.scripter->EventSetMode = esAddEventOnBottom;
  r.Call("SetTwice");
  ASSERT_TRUE(r.report->Prepare());
  EXPECT_EQ(r.Call("Taken").AsString(), "own;hook2;");
  // Assigning nil takes away the script's hook and leaves the handler bound by the form.
  r.Call("Unhook");
  ASSERT_TRUE(r.report->Prepare());
  EXPECT_EQ(r.Call("Taken").AsString(), "own;");
  try {
    // OneArg takes one parameter where the event passes two, and the error must name the routine.
    r.Call("WrongArity");
    ADD_FAILURE() << "no error";
  } catch (const EScriptError &e) {
    EXPECT_THAT(e.Message, testing::HasSubstr("OneArg"));
  }
}

TEST(ReportScripts, AnOnDataRecordHookIgnoresARecord) {
  // Without the bound BeforePrint, which refuses every band.
  TScriptReport r(std::string(kHooks).replace(std::string(kHooks).find("OwnPrint"), 8, "Refuse"),
                  3);
  // With OwnPrint renamed to Refuse, the form binds no BeforePrint and the bands can print. Skip
  // then answers raIgnoreIt for the record where K is 2.
  r.Call("SetSkip");
  ASSERT_TRUE(r.report->Prepare()) << r.report->PrepareErrorText;
  // K1 prints its own text "K" followed by the value; the second record is left out and the third
  // still prints.
  EXPECT_EQ(r.Texts(), (std::vector<std::string>{"K1", "K3"}));
}

} // namespace
