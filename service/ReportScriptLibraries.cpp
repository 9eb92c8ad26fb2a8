// The script libraries of the report server: the engine's classes, codes and
// utilities, and the everyday run-time routines of the platform, each a table
// of bindings to code that already exists; no routine is reimplemented here.
#include "service/ReportScriptLibraries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/RLParser.h"
#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLUtils.h"
#include "platform/controls/Controls.h"
#include "platform/core/Exceptions.h"
#include "platform/system/DateTime.h"
#include "platform/system/Format.h"
#include "platform/system/StringList.h"
#include "platform/system/Strings.h"

namespace {

using S = std::string;

// The string list that scripts create, over the platform's own.
class TScriptStringList : public TPersistent {
  // The wrapper exists so that a plain TStringList, held by value in List, can be reached through
  // the class information that StaticClass builds.
  VLX_CLASS(TScriptStringList, TPersistent)
public:
  TStringList List;
  // Accepts 0 up to Count - 1 and raises for the rest: with three lines, 2 passes while 3 and -1
  // raise. Both accessors of Strings call it before touching the list, so a script gets an
  // EStringListError, a class that SysUtilsLibrary makes known to scripts.
  void CheckIndex(int index) const {
    if (index < 0 || index >= List.Count())
      throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  }
};

} // namespace

// Describes the wrapper to the scripter under the name "TStringList", so scripts never see the C++
// name. Count has a getter only, while Text, Strings and Values can also be assigned.
// DefaultProperty follows Strings directly and must stay there, since the builder call carries no
// name to say which property it means.
const TClassInfo &TScriptStringList::StaticClass() {
  using T = TScriptStringList;
  // A function-local static is built on the first call and lives until the program ends, so the
  // reference handed out stays valid for the libraries that hold the class.
  static const TClassInfo info =
      TClassBuilder<T>("TStringList")
          .Constructor()
          .Public()
          .Integer("Count", [](const T &t) { return t.List.Count(); })
          .String(
              "Text", [](const T &t) { return t.List.Text(); },
              [](T &t, const S &v) { t.List.SetText(v); })
          .PublicFunction("Add", {Param<S>("S")}, MemberType<int>(),
                          [](T &t, TMemberCall &c) { c.Return(t.List.Add(c.Arg<S>(0))); })
          .IndexedProperty(
              "Strings", {Param<int>("Index")}, MemberType<S>(),
              [](T &t, TMemberCall &c) {
                // The check has to come before Get, so that a bad index is reported with this
                // class's own message and number.
                t.CheckIndex(c.Arg<int>(0));
                c.Return(t.List.Get(c.Arg<int>(0)));
              },
              [](T &t, TMemberCall &c) {
                // The setter obeys the same range as the getter: assigning to Strings[Count]
                // raises and does not append. Growing the list goes through Add, Text or Values.
                // The assigned value arrives apart from the index, through Value instead of Arg.
                t.CheckIndex(c.Arg<int>(0));
                t.List.Put(c.Arg<int>(0), c.Value<S>());
              })
          .DefaultProperty()
          .IndexedProperty(
              "Values", {Param<S>("Name")}, MemberType<S>(),
              [](T &t, TMemberCall &c) { c.Return(t.List.Values(c.Arg<S>(0))); },
              [](T &t, TMemberCall &c) { t.List.SetValues(c.Arg<S>(0), c.Value<S>()); })
          .Build();
  return info;
}

namespace ReportScriptLibraries {

namespace {

// The first character of a text argument, as character parameters arrive.
char CharArg(const TMemberCall &c, size_t i) {
  // Only the first byte counts: "abc" gives 'a', and an empty text gives the zero character. Token
  // takes its separator this way and StringOfChar its fill character.
  S s = c.Arg<S>(i);
  return s.empty() ? '\0' : s[0];
}

// The type given to date parameters and results, whose values the routines read and return as
// double. Inside this namespace the name hides the platform's own Date function, which is why the
// script function "Date" has to call ::Date().
TMemberType Date() { return DateType(); }

// An object argument a routine cannot do without: nil raises.
template <class C> C &Required(const TMemberCall &c, size_t i, const char *routine) {
  // Turns the pointer argument into a reference so that callers need no test of their own. The
  // routine's name goes into the message, as in "TextBounds needs an object, not nil", which tells
  // the script's author which call failed.
  C *object = c.Arg<C *>(i);
  if (!object)
    throw EInvalidOperation(std::string(routine) + " needs an object, not nil");
  return *object;
}

// A bitmap a routine made goes to the scripter, which frees it with itself.
template <class B> void ReturnOwned(TMemberCall &c, std::unique_ptr<B> bitmap) {
  // The order guards ownership: the unique_ptr still holds the bitmap while the result is set and
  // the Adopt list grows, so an exception in either step frees it. Releasing first would leak the
  // bitmap if push_back threw.
  c.Return(bitmap.get());
  c.Adopt.push_back(bitmap.get());
  // From here the entry in Adopt is the only owner; deleting the bitmap elsewhere as well would
  // free it twice.
  bitmap.release();
}

} // namespace

// Makes the engine's component and property classes known by their class information and adds the
// two loading procedures, which forward to RLReport and return nothing to the script. A class
// published here needs a StaticClass of its own.
const TScriptLibrary &ReportLibrary() {
  static const TScriptLibrary lib =
      TScriptLibrary("TatRLReportLibrary", "RLReport")
          .Class(TRLCustomDBControl::StaticClass())
          .Class(TRLSortedBands::StaticClass())
          .Class(TRLBorders::StaticClass())
          .Class(TRLMargins::StaticClass())
          .Class(TRLPageSetup::StaticClass())
          .Class(TRLRealBounds::StaticClass())
          .Class(TRLBackground::StaticClass())
          .Class(TRLDegradeEffect::StaticClass())
          .Procedure("LoadReportFromFile", {Param<S>("FileName")},
                     [](TMemberCall &c) { RLReport::LoadReportFromFile(c.Arg<S>(0)); })
          .Procedure("LoadReportDialog", {}, [](TMemberCall &) { RLReport::LoadReportDialog(); });
  return lib;
}

// Publishes the parser's operation codes as integer constants. The table is filled by a lambda
// that runs once, while the static is initialised, because the constants come from a loop and not
// from a single chain of calls.
const TScriptLibrary &ParserLibrary() {
  static const TScriptLibrary lib = [] {
    TScriptLibrary l("TatRLParserLibrary", "RLParser");
    // The position in this array is the value the script sees: "opNull" becomes 0, "opIdentifier"
    // 1 and "opInline" 22. The names must therefore stand in the order of the enumeration in the
    // parser.
    const char *names[] = {"opNull",     "opIdentifier", "opValue",   "opLiteral",    "opSum",
                           "opSubtract", "opMultiply",   "opDivide",  "opPower",      "opRoot",
                           "opPlus",     "opMinus",      "opNot",     "opGreater",    "opLess",
                           "opEqual",    "opInequal",    "opNotLess", "opNotGreater", "opOr",
                           "opAnd",      "opSet",        "opInline"};
    // Stops the build when the number of names and the last code part ways, for instance when a
    // code is added before opInline and not here. It compares counts only, so two names that
    // swapped places would still compile and get each other's value.
    static_assert(sizeof(names) / sizeof(names[0]) == opInline + 1);
    // The bound is inclusive because opInline is itself the last code; the assertion above keeps
    // names[i] inside the array.
    for (int i = 0; i <= opInline; ++i)
      l.Constant(names[i], Variant(i));
    return l;
  }();
  return lib;
}

// Publishes the metafile's codes as integer constants together with the two graphic classes. Built
// once by a lambda, like the parser's table, because the constants are added in a loop.
const TScriptLibrary &MetaFileLibrary() {
  using namespace RLMetaFile;
  static const TScriptLibrary lib = [] {
    TScriptLibrary l("TatRLMetaFileLibrary", "RLMetaFile");
    // Each name is paired with its value, so the rows may stand in any order and the values need
    // not be consecutive, unlike the parser's list, where the position is the value.
    struct TCode {
      const char *Name;
      int Value;
    };
    // The name is written twice in each row, once as the text a script uses and once as the C++
    // constant. A new code needs a row here to be visible to scripts; nothing checks that the list
    // is complete.
    const TCode codes[] = {
        {"MetaOrientationPortrait", MetaOrientationPortrait},
        {"MetaOrientationLandscape", MetaOrientationLandscape},
        {"MetaTextAlignmentLeft", MetaTextAlignmentLeft},
        {"MetaTextAlignmentRight", MetaTextAlignmentRight},
        {"MetaTextAlignmentCenter", MetaTextAlignmentCenter},
        {"MetaTextAlignmentJustify", MetaTextAlignmentJustify},
        {"MetaTextLayoutTop", MetaTextLayoutTop},
        {"MetaTextLayoutBottom", MetaTextLayoutBottom},
        {"MetaTextLayoutCenter", MetaTextLayoutCenter},
        {"MetaTextLayoutJustify", MetaTextLayoutJustify},
        {"MetaTextFlagAutoSize", MetaTextFlagAutoSize},
        {"MetaTextFlagWordWrap", MetaTextFlagWordWrap},
        {"MetaTextFlagIntegralHeight", MetaTextFlagIntegralHeight},
        {"MetaBrushStyleSolid", MetaBrushStyleSolid},
        {"MetaBrushStyleClear", MetaBrushStyleClear},
        {"MetaBrushStyleHorizontal", MetaBrushStyleHorizontal},
        {"MetaBrushStyleVertical", MetaBrushStyleVertical},
        {"MetaBrushStyleFDiagonal", MetaBrushStyleFDiagonal},
        {"MetaBrushStyleBDiagonal", MetaBrushStyleBDiagonal},
        {"MetaBrushStyleCross", MetaBrushStyleCross},
        {"MetaBrushStyleDiagCross", MetaBrushStyleDiagCross},
        {"MetaFontPitchDefault", MetaFontPitchDefault},
        {"MetaFontPitchVariable", MetaFontPitchVariable},
        {"MetaFontPitchFixed", MetaFontPitchFixed},
        {"MetaFontStyleBold", MetaFontStyleBold},
        {"MetaFontStyleItalic", MetaFontStyleItalic},
        {"MetaFontStyleUnderline", MetaFontStyleUnderline},
        {"MetaFontStyleStrikeOut", MetaFontStyleStrikeOut},
        {"MetaPenModeBlack", MetaPenModeBlack},
        {"MetaPenModeWhite", MetaPenModeWhite},
        {"MetaPenModeNop", MetaPenModeNop},
        {"MetaPenModeNot", MetaPenModeNot},
        {"MetaPenModeCopy", MetaPenModeCopy},
        {"MetaPenModeNotCopy", MetaPenModeNotCopy},
        {"MetaPenModeMergePenNot", MetaPenModeMergePenNot},
        {"MetaPenModeMaskPenNot", MetaPenModeMaskPenNot},
        {"MetaPenModeMergeNotPen", MetaPenModeMergeNotPen},
        {"MetaPenModeMaskNotPen", MetaPenModeMaskNotPen},
        {"MetaPenModeMerge", MetaPenModeMerge},
        {"MetaPenModeNotMerge", MetaPenModeNotMerge},
        {"MetaPenModeMask", MetaPenModeMask},
        {"MetaPenModeNotMask", MetaPenModeNotMask},
        {"MetaPenModeXor", MetaPenModeXor},
        {"MetaPenModeNotXor", MetaPenModeNotXor},
        {"MetaPenStyleSolid", MetaPenStyleSolid},
        {"MetaPenStyleDash", MetaPenStyleDash},
        {"MetaPenStyleDot", MetaPenStyleDot},
        {"MetaPenStyleDashDot", MetaPenStyleDashDot},
        {"MetaPenStyleDashDotDot", MetaPenStyleDashDotDot},
        {"MetaPenStyleClear", MetaPenStyleClear},
        {"MetaPenStyleInsideFrame", MetaPenStyleInsideFrame},
        {"MAXPAGECACHE", MAXPAGECACHE},
    };
    for (const TCode &code : codes)
      l.Constant(code.Name, Variant(code.Value));
    // Class returns the library itself, which lets the two calls be chained on the finished table.
    l.Class(TRLGraphicSurface::StaticClass()).Class(TRLGraphicStorage::StaticClass());
    return l;
  }();
  return lib;
}

// The engine utilities, except those that act on the run's temporary files
// or the engine log, and those over streams, pointers, character sets, point
// arrays and objects the script does not own. The scratch bitmap stays the
// engine's: a script may use it but not free it.
const TScriptLibrary &UtilsLibrary() {
  using namespace RLUtils;
  // HexToBitmap, NewBitmap and RotatedBitmap hand over new bitmaps and so go through ReturnOwned,
  // while ScratchBitmap uses a plain Return and adopts nothing. A new routine that creates an
  // object has to make the same choice. ByteToHex keeps the low eight bits of its argument, so 300
  // is treated as 44.
  static const TScriptLibrary lib =
      TScriptLibrary("TatRLUtilsLibrary", "RLUtils")
          .Class(TBitmap::StaticClass())
          .Class(TRLBitmap::StaticClass())
          .Class(TControlFont::StaticClass())
          .Function(
              "ByteToHex", {Param<int>("B")}, MemberType<S>(),
              [](TMemberCall &c) { c.Return(ByteToHex(static_cast<uint8_t>(c.Arg<int>(0)))); })
          .Function("HexToByte", {Param<S>("S")}, MemberType<int>(),
                    [](TMemberCall &c) { c.Return(static_cast<int>(HexToByte(c.Arg<S>(0)))); })
          .Function("HexToBitmap", {Param<S>("Hex")}, MemberType<TRLBitmap *>(),
                    [](TMemberCall &c) { ReturnOwned(c, HexToBitmap(c.Arg<S>(0))); })
          .Function("NewBitmap", {Param<int>("Width"), Param<int>("Height")},
                    MemberType<TBitmap *>(),
                    [](TMemberCall &c) { ReturnOwned(c, NewBitmap(c.Arg<int>(0), c.Arg<int>(1))); })
          .Function("ScratchBitmap", {}, MemberType<TRLBitmap *>(),
                    [](TMemberCall &c) { c.Return(&ScratchBitmap()); })
          .Function(
              "Token", {Param<S>("Text"), Param<int>("Index"), Param<S>("Separator")},
              MemberType<S>(),
              [](TMemberCall &c) { c.Return(Token(c.Arg<S>(0), c.Arg<int>(1), CharArg(c, 2))); })
          .Function(
              "SetToken", {Param<S>("Text"), Param<int>("Index"), Param<S>("Value")},
              MemberType<S>(),
              [](TMemberCall &c) { c.Return(SetToken(c.Arg<S>(0), c.Arg<int>(1), c.Arg<S>(2))); })
          .Function("FormatFileExt", {Param<S>("Ext")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(FormatFileExt(c.Arg<S>(0))); })
          .Function("AddFileFilter", {Param<S>("Filter"), Param<S>("Description"), Param<S>("Ext")},
                    MemberType<S>(),
                    [](TMemberCall &c) {
                      c.Return(AddFileFilter(c.Arg<S>(0), c.Arg<S>(1), c.Arg<S>(2)));
                    })
          .Function("GetFileFilterExt", {Param<S>("Filter"), Param<int>("Index")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(GetFileFilterExt(c.Arg<S>(0), c.Arg<int>(1))); })
          .Function("IterateJustification", {VarParam<S>("Text"), VarParam<int>("Pos")},
                    MemberType<bool>(),
                    [](TMemberCall &c) {
                      // The two var parameters are worked on as local copies, since the engine
                      // routine takes variables and the call record holds arguments.
                      S text = c.Arg<S>(0);
                      int pos = c.Arg<int>(1);
                      c.Return(IterateJustification(text, pos));
                      // Writing back comes after the routine has run; these two calls are what
                      // carries its changes to the script's own variables. If the routine raises,
                      // they are not reached and the script's text and position stay as they were.
                      c.SetArg(0, text);
                      c.SetArg(1, pos);
                    })
          .Function("FieldDisplayText", {Param<TField *>("Field")}, MemberType<S>(),
                    [](TMemberCall &c) {
                      // A nil field is accepted and gives an empty text, so a script may pass a
                      // field it did not find. The routines that use Required raise instead.
                      TField *field = c.Arg<TField *>(0);
                      c.Return(field ? FieldDisplayText(*field) : S());
                    })
          .Function("NewComponentName", {Param<TComponent *>("Component")}, MemberType<S>(),
                    [](TMemberCall &c) {
                      // Nil is handled as in FieldDisplayText: the answer is an empty name and no
                      // exception.
                      TComponent *component = c.Arg<TComponent *>(0);
                      c.Return(component ? NewComponentName(*component) : S());
                    })
          .Function("MoveRect", {Param<TRect>("R"), Param<int>("X"), Param<int>("Y")},
                    MemberType<TRect>(),
                    [](TMemberCall &c) {
                      c.Return(MoveRect(c.Arg<TRect>(0), c.Arg<int>(1), c.Arg<int>(2)));
                    })
          .Function("RectWidth", {Param<TRect>("R")}, MemberType<int>(),
                    [](TMemberCall &c) { c.Return(RectWidth(c.Arg<TRect>(0))); })
          .Function("RectHeight", {Param<TRect>("R")}, MemberType<int>(),
                    [](TMemberCall &c) { c.Return(RectHeight(c.Arg<TRect>(0))); })
          .Function("ReduceRect", {Param<TRect>("A"), Param<TRect>("B")}, MemberType<TRect>(),
                    [](TMemberCall &c) { c.Return(ReduceRect(c.Arg<TRect>(0), c.Arg<TRect>(1))); })
          .Function(
              "IncreaseRect", {Param<TRect>("A"), Param<TRect>("B")}, MemberType<TRect>(),
              [](TMemberCall &c) { c.Return(IncreaseRect(c.Arg<TRect>(0), c.Arg<TRect>(1))); })
          .Function("DiffRect", {Param<TRect>("A"), Param<TRect>("B")}, MemberType<TRect>(),
                    [](TMemberCall &c) { c.Return(DiffRect(c.Arg<TRect>(0), c.Arg<TRect>(1))); })
          .Function("ScaleRect",
                    {Param<TRect>("Source"), Param<TRect>("Target"), Param<bool>("Center")},
                    MemberType<TRect>(),
                    [](TMemberCall &c) {
                      c.Return(ScaleRect(c.Arg<TRect>(0), c.Arg<TRect>(1), c.Arg<bool>(2)));
                    })
          .Function("TextBounds",
                    {Param<S>("Text"), Param<TControlFont *>("Font"), Param<double>("Angle")},
                    MemberType<TPoint>(),
                    [](TMemberCall &c) {
                      // Scripts hold a font as a TControlFont object, while the engine measures
                      // with the TFont inside it. The reference points into the script's object,
                      // so nothing is copied, and nil raises before any measuring starts.
                      const TFont &font = Required<TControlFont>(c, 1, "TextBounds").Font;
                      c.Return(TextBounds(c.Arg<S>(0), font, c.Arg<double>(2)));
                    })
          .Function("RotatedBitmap", {Param<TBitmap *>("Bitmap"), Param<double>("Angle")},
                    MemberType<TRLBitmap *>(),
                    [](TMemberCall &c) {
                      // The source is only read and stays with whoever owns it; the rotated
                      // picture is a new bitmap that the scripter adopts. A nil source raises,
                      // because there would be nothing to rotate.
                      const TBitmap &source = Required<TBitmap>(c, 0, "RotatedBitmap");
                      ReturnOwned(c, RotatedBitmap(source, c.Arg<double>(1)));
                    })
          .Procedure("RotateBitmap",
                     {Param<TBitmap *>("Source"), Param<TBitmap *>("Dest"), Param<TPoint>("Center"),
                      Param<TPoint>("Offset"), Param<double>("Angle")},
                     [](TMemberCall &c) {
                       // Unlike RotatedBitmap, this one creates nothing: the script supplies the
                       // destination too, so there is no result to adopt. Both bitmaps are
                       // required, and as both messages carry the same routine name, the text does
                       // not tell which of the two was nil.
                       RotateBitmap(Required<TBitmap>(c, 0, "RotateBitmap"),
                                    Required<TBitmap>(c, 1, "RotateBitmap"), c.Arg<TPoint>(2),
                                    c.Arg<TPoint>(3), c.Arg<double>(4));
                     });
  return lib;
}

// ---- run-time routines

const TScriptLibrary &SystemLibrary() {
  // Text positions in these routines count from 1, and lengths count bytes, as Length returns the
  // size of a std::string. Each routine converts to the zero-based offsets of std::string itself.
  // Inc and Dec take no step argument and move by exactly one; Assigned looks at the raw object
  // pointer of its argument.
  static const TScriptLibrary lib =
      TScriptLibrary("TatSystemLibrary", "System")
          .Function("Length", {Param<S>("S")}, MemberType<int>(),
                    [](TMemberCall &c) { c.Return(static_cast<int>(c.Arg<S>(0).size())); })
          .Function("Copy", {Param<S>("S"), Param<int>("Index"), Param<int>("Count")},
                    MemberType<S>(),
                    [](TMemberCall &c) {
                      S s = c.Arg<S>(0);
                      // An index below 1 is raised to 1 without shortening the count:
                      // Copy('abcdef', -2, 3) gives 'abc'. The 64-bit type lets the index be
                      // compared with the string's size without mixing signed and unsigned values.
                      int64_t index = std::max(c.Arg<int>(1), 1), count = c.Arg<int>(2);
                      // The guard keeps substr from throwing on a start beyond the end and keeps a
                      // negative count from turning into a huge unsigned one. A count that runs
                      // past the end needs no guard, as substr cuts it: Copy('abc', 2, 10) gives
                      // 'bc'.
                      if (index > static_cast<int64_t>(s.size()) || count <= 0)
                        c.Return(S());
                      else
                        c.Return(s.substr(index - 1, count));
                    })
          .Function("Pos", {Param<S>("SubStr"), Param<S>("S")}, MemberType<int>(),
                    [](TMemberCall &c) {
                      S sub = c.Arg<S>(0);
                      // An empty search text is sorted out first, because find would report it at
                      // offset 0 and the script would get 1, a match, instead of 0.
                      size_t at = sub.empty() ? S::npos : c.Arg<S>(1).find(sub);
                      // Zero means not found, so a found offset is moved up by one: Pos('c',
                      // 'abc') finds offset 2 and returns 3.
                      c.Return(at == S::npos ? 0 : static_cast<int>(at) + 1);
                    })
          .Procedure("Delete", {VarParam<S>("S"), Param<int>("Index"), Param<int>("Count")},
                     [](TMemberCall &c) {
                       S s = c.Arg<S>(0);
                       int64_t index = c.Arg<int>(1), count = c.Arg<int>(2);
                       // An index outside the text leaves it unchanged; unlike Copy, an index
                       // below 1 is not raised to 1. Within range, erase cuts an excessive count
                       // at the end: Delete on 'abcdef' with 2 and 3 leaves 'aef', and with 2 and
                       // 99 leaves 'a'.
                       if (index >= 1 && index <= static_cast<int64_t>(s.size()) && count > 0)
                         s.erase(index - 1, count);
                       // The text goes back even when nothing was removed, which simply assigns
                       // the same value again.
                       c.SetArg(0, s);
                     })
          .Procedure("Insert", {Param<S>("Source"), VarParam<S>("S"), Param<int>("Index")},
                     [](TMemberCall &c) {
                       S s = c.Arg<S>(1);
                       // Any index is brought into 1 to size + 1, where the upper end means
                       // appending. Inserting 'X' into 'abc' gives 'Xabc' for index 0 and 'abcX'
                       // for index 9, so insert is never given an offset it would throw on.
                       int64_t index = std::clamp<int64_t>(c.Arg<int>(2), 1, s.size() + 1);
                       s.insert(index - 1, c.Arg<S>(0));
                       // The changed text is the second parameter here, not the first as in Delete
                       // and SetLength.
                       c.SetArg(1, s);
                     })
          .Procedure("SetLength", {VarParam<S>("S"), Param<int>("Length")},
                     [](TMemberCall &c) {
                       S s = c.Arg<S>(0);
                       // A negative length counts as 0 and empties the text; without max it would
                       // become an enormous unsigned size. Growing fills up with zero bytes, so a
                       // length of 5 on 'abc' adds two of them, and they count in Length.
                       s.resize(std::max(c.Arg<int>(1), 0));
                       c.SetArg(0, s);
                     })
          .Function("StringOfChar", {Param<S>("Ch"), Param<int>("Count")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(S(std::max(c.Arg<int>(1), 0), CharArg(c, 0))); })
          .Function("Chr", {Param<int>("X")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(S(1, static_cast<char>(c.Arg<int>(0)))); })
          // A character's code, or an ordinal value (enumerations, integers) itself.
          .Function("Ord", {Param<Variant>("X")}, MemberType<int>(),
                    [](TMemberCall &c) {
                      Variant v = c.Arg<Variant>(0);
                      // Text yields the code of its first byte, and an empty text yields 0. The
                      // cast to uint8_t keeps codes above 127 positive where char is signed: byte
                      // 0xE9 gives 233 and not -23.
                      if (v.IsString())
                        c.Return(v.AsString().empty()
                                     ? 0
                                     : static_cast<int>(static_cast<uint8_t>(v.AsString()[0])));
                      else
                        c.Return(v.AsInteger());
                    })
          .Procedure("Inc", {VarParam<int>("X")},
                     [](TMemberCall &c) { c.SetArg(0, c.Arg<int>(0) + 1); })
          .Procedure("Dec", {VarParam<int>("X")},
                     [](TMemberCall &c) { c.SetArg(0, c.Arg<int>(0) - 1); })
          .Function("Odd", {Param<int64_t>("X")}, MemberType<bool>(),
                    [](TMemberCall &c) { c.Return(c.Arg<int64_t>(0) % 2 != 0); })
          .Function("UpCase", {Param<S>("Ch")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(UpperCase(c.Arg<S>(0).substr(0, 1))); })
          .Function("Abs", {Param<Variant>("X")}, MemberType<Variant>(),
                    [](TMemberCall &c) {
                      Variant v = c.Arg<Variant>(0);
                      // The result keeps the kind of its argument: a float stays a float, while
                      // everything else is read as a 64-bit integer. That is why parameter and
                      // result are declared as Variant and not as double.
                      c.Return(v.IsFloat()
                                   ? Variant(std::fabs(v.AsDouble()))
                                   : Variant(static_cast<int64_t>(std::llabs(v.AsInt64()))));
                    })
          .Function("Sqr", {Param<Variant>("X")}, MemberType<Variant>(),
                    [](TMemberCall &c) {
                      Variant v = c.Arg<Variant>(0);
                      // The product is left to Variant's own operator, which therefore decides the
                      // type of the result; reading the argument as a double would turn every
                      // integer into a float.
                      c.Return(v * v);
                    })
          .Function("Sqrt", {Param<double>("X")}, MemberType<double>(),
                    [](TMemberCall &c) { c.Return(std::sqrt(c.Arg<double>(0))); })
          .Function(
              "Trunc", {Param<double>("X")}, MemberType<int64_t>(),
              [](TMemberCall &c) { c.Return(static_cast<int64_t>(std::trunc(c.Arg<double>(0)))); })
          // Halves go to the even neighbour, as the page model rounds.
          .Function("Round", {Param<double>("X")}, MemberType<int64_t>(),
                    [](TMemberCall &c) {
                      // nearbyint follows the floating-point rounding mode in force, and halves go
                      // to even under the default one: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
                      // std::round would move halves away from zero.
                      c.Return(static_cast<int64_t>(std::nearbyint(c.Arg<double>(0))));
                    })
          .Function("Int", {Param<double>("X")}, MemberType<double>(),
                    [](TMemberCall &c) { c.Return(std::trunc(c.Arg<double>(0))); })
          .Function("Frac", {Param<double>("X")}, MemberType<double>(),
                    [](TMemberCall &c) {
                      double x = c.Arg<double>(0);
                      // The fraction keeps the sign, as trunc cuts towards zero: 2.75 gives 0.75
                      // and -2.75 gives -0.75. Int and Frac of the same number therefore add up to
                      // it again.
                      c.Return(x - std::trunc(x));
                    })
          .Function("Exp", {Param<double>("X")}, MemberType<double>(),
                    [](TMemberCall &c) { c.Return(std::exp(c.Arg<double>(0))); })
          .Function("Ln", {Param<double>("X")}, MemberType<double>(),
                    [](TMemberCall &c) { c.Return(std::log(c.Arg<double>(0))); })
          .Function("Pi", {}, MemberType<double>(), [](TMemberCall &c) { c.Return(M_PI); })
          .Function("Assigned", {Param<TObject *>("P")}, MemberType<bool>(),
                    [](TMemberCall &c) { c.Return(c.Args.at(0).Object != nullptr); });
  return lib;
}

// Most entries pass straight through to the platform's routine of the same name, so formats and
// conversion errors are the platform's. Dates are declared with Date() but read as double. Abort
// raises EAbort with an empty message, and the list at the end gives scripts the exception classes
// by name.
const TScriptLibrary &SysUtilsLibrary() {
  static const TScriptLibrary lib =
      TScriptLibrary("TatSysUtilsLibrary", "SysUtils")
          .Function("IntToStr", {Param<int64_t>("Value")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(IntToStr(c.Arg<int64_t>(0))); })
          .Function("StrToInt", {Param<S>("S")}, MemberType<int>(),
                    [](TMemberCall &c) { c.Return(StrToInt(c.Arg<S>(0))); })
          .Function("StrToIntDef", {Param<S>("S"), Param<int>("Default")}, MemberType<int>(),
                    [](TMemberCall &c) { c.Return(StrToIntDef(c.Arg<S>(0), c.Arg<int>(1))); })
          .Function("IntToHex", {Param<int64_t>("Value"), Param<int>("Digits")}, MemberType<S>(),
                    [](TMemberCall &c) {
                      char text[32];
                      // The digits are a minimum and never cut the number: 255 with 4 gives 00FF,
                      // and 4096 with 2 gives 1000. The clamp to 0 to 16 keeps a negative width
                      // from being read as left alignment and bounds the output to 16 characters,
                      // well inside the buffer. The value prints as unsigned 64 bits, so -1 gives
                      // sixteen F.
                      std::snprintf(text, sizeof text, "%0*llX", std::clamp(c.Arg<int>(1), 0, 16),
                                    static_cast<unsigned long long>(c.Arg<int64_t>(0)));
                      c.Return(S(text));
                    })
          .Function("FloatToStr", {Param<double>("Value")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(FloatToStr(c.Arg<double>(0))); })
          .Function("StrToFloat", {Param<S>("S")}, MemberType<double>(),
                    [](TMemberCall &c) { c.Return(StrToFloat(c.Arg<S>(0))); })
          .Function("FormatFloat", {Param<S>("Format"), Param<double>("Value")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(FormatFloat(c.Arg<S>(0), c.Arg<double>(1))); })
          .Function("FormatDateTime", {Param<S>("Format"), TMemberParam{"DateTime", Date()}},
                    MemberType<S>(),
                    [](TMemberCall &c) { c.Return(FormatDateTime(c.Arg<S>(0), c.Arg<double>(1))); })
          .Function("DateToStr", {TMemberParam{"Date", Date()}}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(DateToStr(c.Arg<double>(0))); })
          .Function("TimeToStr", {TMemberParam{"Time", Date()}}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(TimeToStr(c.Arg<double>(0))); })
          .Function("DateTimeToStr", {TMemberParam{"DateTime", Date()}}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(DateTimeToStr(c.Arg<double>(0))); })
          .Function("StrToDate", {Param<S>("S")}, Date(),
                    [](TMemberCall &c) { c.Return(StrToDate(c.Arg<S>(0))); })
          .Function("StrToDateTime", {Param<S>("S")}, Date(),
                    [](TMemberCall &c) { c.Return(StrToDateTime(c.Arg<S>(0))); })
          .Function("Now", {}, Date(), [](TMemberCall &c) { c.Return(Now()); })
          .Function("Date", {}, Date(), [](TMemberCall &c) { c.Return(::Date()); })
          .Function("Time", {}, Date(), [](TMemberCall &c) { c.Return(Time()); })
          .Function("EncodeDate", {Param<int>("Year"), Param<int>("Month"), Param<int>("Day")},
                    Date(),
                    [](TMemberCall &c) {
                      c.Return(EncodeDate(c.Arg<int>(0), c.Arg<int>(1), c.Arg<int>(2)));
                    })
          .Procedure("DecodeDate",
                     {TMemberParam{"Date", Date()}, VarParam<int>("Year"), VarParam<int>("Month"),
                      VarParam<int>("Day")},
                     [](TMemberCall &c) {
                       int y, m, d;
                       // The three parts are received in locals and then stored into arguments 1
                       // to 3, the var parameters; argument 0 is the date and stays untouched.
                       DecodeDate(c.Arg<double>(0), y, m, d);
                       c.SetArg(1, y);
                       c.SetArg(2, m);
                       c.SetArg(3, d);
                     })
          .Function("EncodeTime",
                    {Param<int>("Hour"), Param<int>("Min"), Param<int>("Sec"), Param<int>("MSec")},
                    Date(),
                    [](TMemberCall &c) {
                      c.Return(
                          EncodeTime(c.Arg<int>(0), c.Arg<int>(1), c.Arg<int>(2), c.Arg<int>(3)));
                    })
          .Procedure("DecodeTime",
                     {TMemberParam{"Time", Date()}, VarParam<int>("Hour"), VarParam<int>("Min"),
                      VarParam<int>("Sec"), VarParam<int>("MSec")},
                     [](TMemberCall &c) {
                       int h, m, s, ms;
                       // Works as DecodeDate does, with four parts going back to arguments 1 to 4.
                       // The numbers have to match the order of the declared parameters, as SetArg
                       // knows only positions.
                       DecodeTime(c.Arg<double>(0), h, m, s, ms);
                       c.SetArg(1, h);
                       c.SetArg(2, m);
                       c.SetArg(3, s);
                       c.SetArg(4, ms);
                     })
          .Function("DayOfWeek", {TMemberParam{"Date", Date()}}, MemberType<int>(),
                    [](TMemberCall &c) { c.Return(DayOfWeek(c.Arg<double>(0))); })
          // The same day so many months on, the last of a shorter month.
          .Function("IncMonth", {TMemberParam{"Date", Date()}, Param<int>("NumberOfMonths")},
                    Date(),
                    [](TMemberCall &c) {
                      double date = c.Arg<double>(0);
                      int y, m, d;
                      DecodeDate(date, y, m, d);
                      // Year and month become one running count with January as 0, so crossing a
                      // year needs no special case. November 2023 plus 3 is 2023 * 12 + 10 + 3 =
                      // 24289.
                      int months = y * 12 + (m - 1) + c.Arg<int>(1);
                      // Dividing takes the count apart again: 24289 gives year 2024 and remainder
                      // 1, which is February once 1 is added back. A negative number of months
                      // works as well: January 2024 minus 1 is 24287, which gives 2023 and month
                      // 12.
                      y = months / 12;
                      m = months % 12 + 1;
                      // The time of day is the fraction of the date value; EncodeDate is given
                      // only year, month and day, so the fraction is kept here and added
                      // afterwards.
                      double time = date - std::trunc(date);
                      // The day is limited by the length of the target month, leap years included:
                      // 31 November does not arise, and 31 January 2024 plus 1 month becomes 29
                      // February. The limit is not undone later, so another month on gives 29
                      // March.
                      c.Return(EncodeDate(y, m, std::min(d, DaysInAMonth(y, m))) + time);
                    })
          .Function("IsLeapYear", {Param<int>("Year")}, MemberType<bool>(),
                    [](TMemberCall &c) { c.Return(IsLeapYear(c.Arg<int>(0))); })
          .Function("UpperCase", {Param<S>("S")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(UpperCase(c.Arg<S>(0))); })
          .Function("LowerCase", {Param<S>("S")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(LowerCase(c.Arg<S>(0))); })
          .Function("AnsiUpperCase", {Param<S>("S")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(AnsiUpperCase(c.Arg<S>(0))); })
          .Function("AnsiLowerCase", {Param<S>("S")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(AnsiLowerCase(c.Arg<S>(0))); })
          .Function("Trim", {Param<S>("S")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(Trim(c.Arg<S>(0))); })
          .Function("TrimLeft", {Param<S>("S")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(TrimLeft(c.Arg<S>(0))); })
          .Function("TrimRight", {Param<S>("S")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(TrimRight(c.Arg<S>(0))); })
          .Function("CompareText", {Param<S>("S1"), Param<S>("S2")}, MemberType<int>(),
                    [](TMemberCall &c) { c.Return(CompareText(c.Arg<S>(0), c.Arg<S>(1))); })
          .Function("SameText", {Param<S>("S1"), Param<S>("S2")}, MemberType<bool>(),
                    [](TMemberCall &c) { c.Return(SameText(c.Arg<S>(0), c.Arg<S>(1))); })
          .Function("QuotedStr", {Param<S>("S")}, MemberType<S>(),
                    [](TMemberCall &c) { c.Return(QuotedStr(c.Arg<S>(0))); })
          .Procedure("Abort", {}, [](TMemberCall &) { throw EAbort(""); })
          .ExceptionClass<Exception>("Exception")
          .ExceptionClass<EAbort>("EAbort")
          .ExceptionClass<EConvertError>("EConvertError")
          .ExceptionClass<EInOutError>("EInOutError")
          .ExceptionClass<EStreamError>("EStreamError")
          .ExceptionClass<EFCreateError>("EFCreateError")
          .ExceptionClass<EFOpenError>("EFOpenError")
          .ExceptionClass<EFilerError>("EFilerError")
          .ExceptionClass<EReadError>("EReadError")
          .ExceptionClass<EWriteError>("EWriteError")
          .ExceptionClass<EClassNotFound>("EClassNotFound")
          .ExceptionClass<EInvalidImage>("EInvalidImage")
          .ExceptionClass<EListError>("EListError")
          .ExceptionClass<EStringListError>("EStringListError")
          .ExceptionClass<EInvalidOperation>("EInvalidOperation")
          .ExceptionClass<EInvalidPointer>("EInvalidPointer")
          .ExceptionClass<EOutOfMemory>("EOutOfMemory")
          .ExceptionClass<EVariantError>("EVariantError")
          .ExceptionClass<EIntError>("EIntError")
          .ExceptionClass<EDivByZero>("EDivByZero")
          .ExceptionClass<ERangeError>("ERangeError")
          .ExceptionClass<EIntOverflow>("EIntOverflow")
          .ExceptionClass<EMathError>("EMathError")
          .ExceptionClass<EZeroDivide>("EZeroDivide")
          .ExceptionClass<EOverflow>("EOverflow")
          .ExceptionClass<EInvalidOp>("EInvalidOp")
          .ExceptionClass<EComponentError>("EComponentError")
          .ExceptionClass<EPropertyError>("EPropertyError")
          .ExceptionClass<EInvalidGraphic>("EInvalidGraphic")
          .ExceptionClass<EPrinter>("EPrinter")
          .ExceptionClass<EDatabaseError>("EDatabaseError");
  return lib;
}

const TScriptLibrary &DateUtilsLibrary() {
  // Makes the handler for one part of a date, so that YearOf, MonthOf and DayOf share the same
  // code. The index is captured by value because the handler is called long after this function's
  // parameter is gone.
  auto part = [](int which) {
    return [which](TMemberCall &c) {
      // The array's order is the contract with the three calls below: 0 is the year, 1 the month
      // and 2 the day, just as DecodeDate fills them.
      int ymd[3];
      DecodeDate(c.Arg<double>(0), ymd[0], ymd[1], ymd[2]);
      c.Return(ymd[which]);
    };
  };
  // IncDay works on the number itself: one day is 1.0, so adding whole days leaves the time of day
  // alone, and 45000.5 plus 2 is 45002.5. A negative number of days goes back.
  static const TScriptLibrary lib =
      TScriptLibrary("TatDateUtilsLibrary", "DateUtils")
          .Function("YearOf", {TMemberParam{"AValue", Date()}}, MemberType<int>(), part(0))
          .Function("MonthOf", {TMemberParam{"AValue", Date()}}, MemberType<int>(), part(1))
          .Function("DayOf", {TMemberParam{"AValue", Date()}}, MemberType<int>(), part(2))
          // Whole days between the two moments.
          .Function("DaysBetween", {TMemberParam{"ANow", Date()}, TMemberParam{"AThen", Date()}},
                    MemberType<int>(),
                    [](TMemberCall &c) {
                      // The absolute value makes the order of the two moments irrelevant, and a
                      // started day does not count: 45000.75 and 45003.25 lie 2.5 apart and give
                      // 2. The small addition, under a tenth of a millisecond, keeps a difference
                      // such as 2.9999999999, left by floating-point subtraction, from being cut
                      // to 2.
                      c.Return(static_cast<int>(
                          std::trunc(std::fabs(c.Arg<double>(0) - c.Arg<double>(1)) + 1e-9)));
                    })
          .Function("DaysInMonth", {TMemberParam{"AValue", Date()}}, MemberType<int>(),
                    [](TMemberCall &c) {
                      int y, m, d;
                      DecodeDate(c.Arg<double>(0), y, m, d);
                      // The year matters as well as the month, since February differs in leap
                      // years. The decoded day is needed only to complete the call above.
                      c.Return(DaysInAMonth(y, m));
                    })
          .Function("IncDay", {TMemberParam{"AValue", Date()}, Param<int>("ANumberOfDays")}, Date(),
                    [](TMemberCall &c) { c.Return(c.Arg<double>(0) + c.Arg<int>(1)); });
  return lib;
}

namespace {

// Builds a new library on each call, so the two callers get separate tables with the same content
// under different names. A routine added here appears in both.
TScriptLibrary VariantRoutines(const char *className, const char *libraryName) {
  // Null and Unassigned are distinct values, the first made by Variant::Null() and the second a
  // default Variant, and VarIsNull and VarIsEmpty are the matching tests. Both constants are given
  // the type Variant explicitly.
  return TScriptLibrary(className, libraryName)
      .Constant("Null", Variant::Null(), MemberType<Variant>())
      .Constant("Unassigned", Variant(), MemberType<Variant>())
      .Function("VarIsNull", {Param<Variant>("V")}, MemberType<bool>(),
                [](TMemberCall &c) { c.Return(Variants::VarIsNull(c.Arg<Variant>(0))); })
      .Function("VarIsEmpty", {Param<Variant>("V")}, MemberType<bool>(),
                [](TMemberCall &c) { c.Return(Variants::VarIsEmpty(c.Arg<Variant>(0))); })
      .Function("VarToStr", {Param<Variant>("V")}, MemberType<S>(),
                [](TMemberCall &c) { c.Return(Variants::VarToStr(c.Arg<Variant>(0))); });
}

} // namespace

// Shares its content with VarUtilsLibrary, so a script finds the same routines under either
// library name. The static keeps the table that VariantRoutines returned by value, which allows a
// reference to be returned.
const TScriptLibrary &VariantsLibrary() {
  static const TScriptLibrary lib = VariantRoutines("TatVariantsLibrary", "Variants");
  return lib;
}

const TScriptLibrary &VarUtilsLibrary() {
  static const TScriptLibrary lib = VariantRoutines("TatVarUtilsLibrary", "VarUtils");
  return lib;
}

// Publishes only the string list wrapper, which scripts know as TStringList through its class
// information.
const TScriptLibrary &ClassesLibrary() {
  static const TScriptLibrary lib =
      TScriptLibrary("TatClassesLibrary", "Classes").Class(TScriptStringList::StaticClass());
  return lib;
}

// Hands the libraries to the scripter's registry; calls after the first do nothing. The flag is a
// plain variable without a lock, so the first call has to finish before another thread may call.
void RegisterLibraries() {
  static bool done = false;
  if (done)
    return;
  // Set before the loop, so a call that arrives during registration returns at once. It also means
  // that if a registration raises, a later call does not try again.
  done = true;
  // Filling the list calls each library function, so all ten tables are built before the first one
  // is registered. The pointers lead to statics that live until the program ends and not to
  // temporaries. A new library function has to be added to this list, or scripts will not find it.
  for (const TScriptLibrary *lib :
       {&ReportLibrary(), &DateUtilsLibrary(), &VarUtilsLibrary(), &SysUtilsLibrary(),
        &SystemLibrary(), &ParserLibrary(), &VariantsLibrary(), &UtilsLibrary(), &MetaFileLibrary(),
        &ClassesLibrary()})
    ScriptLibraries::RegisterLibrary(*lib, true);
}

} // namespace ReportScriptLibraries
