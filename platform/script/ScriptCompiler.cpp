// The script compiler: reads the tokens once for the declarations (so every
// routine is visible throughout), then compiles each body into nodes with
// its names resolved by scope: parameters and locals, globals and routines,
// the form's components, the loaded libraries, the registered classes, and
// the enumeration and identifier names of the registry.
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/script/ScriptLexer.h"
#include "platform/script/ScriptTree.h"
#include "platform/system/Strings.h"

namespace ScriptEngine {

namespace {

// Upper bound for three counts that together limit how deep the tree can grow: nested statements
// and expressions through Nest, operators in one chain in Expression, and member or index links in
// Designator. Going over it ends in a compile error with a position.
constexpr int kMaxNesting = 200;

// Thrown by Fail with the position of the offending token; Compile turns it into an EScriptError
// that also carries the scripter's name.
struct CompileError {
  int Line;
  int Column;
  std::string Text;
};

// Lowercases ASCII letters only, by the fixed distance of 32 ('A' 65 to 'a' 97); other bytes pass
// through unchanged. NameIndex uses it for its keys, both when storing and when looking up.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c += 32;
  return out;
}

// Every enumeration and identifier name that the registry and the loaded
// libraries know, with their types.
class NameIndex {
public:
  // Walks the registered classes first and then each loaded library's classes, routine signatures
  // and constants. The order matters where names collide: the first type of a name stays in
  // types_, and the first spelling stays in TEnumName::Name.
  void Build(const std::vector<const TScriptLibrary *> &libraries) {
    for (const TClassInfo *c : Classes::RegisteredClasses())
      AddClass(c);
    for (const TScriptLibrary *lib : libraries) {
      for (const TClassInfo *c : lib->Classes())
        AddClass(c);
      for (const auto &r : lib->Routines()) {
        for (const auto &p : r.Params)
          AddType(p.Type);
        AddType(r.Result);
      }
      for (const auto &k : lib->Constants())
        AddType(k.Type);
    }
  }
  // The result points to an entry owned by the index, and expression nodes keep that pointer.
  // Entries are therefore held by unique_ptr, and later go to the program by moving the pointers.
  const TEnumName *Find(std::string_view name) const {
    auto it = names_.find(Lower(name));
    return it == names_.end() ? nullptr : it->second.get();
  }
  const TEnumInfo *FindType(std::string_view name) const {
    auto it = types_.find(Lower(name));
    return it == types_.end() ? nullptr : it->second;
  }
  // Hands the entries over in the key order of the map. The keys stay behind with null pointers,
  // so Find must not be used afterwards; Run calls this once all bodies are compiled.
  std::vector<std::unique_ptr<TEnumName>> Take() {
    std::vector<std::unique_ptr<TEnumName>> out;
    for (auto &entry : names_)
      out.push_back(std::move(entry.second));
    return out;
  }

private:
  void AddClass(const TClassInfo *c) {
    // Climbs from the class to its ancestors and reads only each class's own members. A class
    // already seen had its ancestors walked at that time, so the climb can stop there.
    for (; c; c = c->Parent()) {
      if (!seen_.emplace(c, true).second)
        return;
      for (const auto &p : c->OwnProperties())
        AddProp(p);
      for (const auto &p : c->OwnPublicProperties())
        AddProp(p);
      for (const auto &m : c->OwnMembers()) {
        AddType(m.Type);
        for (const auto &p : m.Params)
          AddType(p.Type);
      }
    }
  }
  void AddProp(const TPropInfo &p) {
    AddEnum(p.EnumType);
    AddIdents(p.Idents);
    // The parameters of an event's signature may carry enumeration types that occur in no
    // property, so they are indexed too.
    if (p.EventType)
      for (const auto &e : p.EventType->Params)
        AddType(e.Type);
  }
  void AddType(const TMemberType &t) {
    AddEnum(t.EnumType);
    AddIdents(t.Idents);
  }
  void AddEnum(const TEnumInfo *e) {
    // One type is reached through many properties and parameters; without this check its values
    // would be added to Enums once for each of them.
    if (!e || !seenEnum_.emplace(e, true).second)
      return;
    types_.emplace(Lower(e->TypeName()), e);
    // The same name may belong to several types, so each meaning is appended as a pair of type and
    // ordinal. For a type with the names a and b, Entry("a") gets {e, 0} and Entry("b") gets {e,
    // 1}.
    for (int i = 0; i < e->Count(); ++i)
      Entry(e->Name(i)).Enums.push_back({e, i});
  }
  void AddIdents(const TIntIdentMap *map) {
    if (!map || !seenIdents_.emplace(map, true).second)
      return;
    for (const std::string &name : map->Names()) {
      int64_t v = 0;
      // Names that the map lists but cannot convert to a number are left out.
      if (map->IdentToInt(name, v))
        Entry(name).Idents.push_back({map, v});
    }
  }
  // Finds or creates the entry for a name. Names that differ only in ASCII case share one entry,
  // which keeps the spelling met first.
  TEnumName &Entry(const std::string &name) {
    auto &slot = names_[Lower(name)];
    if (!slot) {
      slot = std::make_unique<TEnumName>();
      slot->Name = name;
    }
    return *slot;
  }

  std::map<std::string, std::unique_ptr<TEnumName>> names_;
  std::unordered_map<std::string, const TEnumInfo *> types_;
  std::unordered_map<const void *, bool> seen_, seenEnum_, seenIdents_;
};

// What the first reading remembers of a routine for the second: where its body starts and its
// local constants. The routine itself belongs to TProgram::Routines, and the pointer survives
// growth of that vector because the elements are unique_ptrs.
struct RoutineHeader {
  TRoutine *Routine;
  size_t BodyStart; // the token after the declarations (begin)
  std::vector<std::pair<std::string, TValue>> Consts;
};

// Single-use compiler for one token list: construct it and call Run once. Declarations fills the
// program with globals, routine headers and constants while SkipBlock steps over the bodies;
// CompileBody then returns to each remembered position and builds the nodes. A failure throws and
// abandons the whole compile, so the counters need no repair on that path.
class Compiler {
public:
  Compiler(TatPascalScripter &scripter, std::vector<TToken> tokens)
      : scripter_(scripter), t_(std::move(tokens)) {}

  // Returns a program that the caller owns. Until the release at the end a unique_ptr holds it, so
  // an error anywhere frees the half-built tree.
  TProgram *Run() {
    auto program = std::make_unique<TProgram>();
    p_ = program.get();
    p_->ScripterName = scripter_.Name();
    if (Is(kwUses)) {
      Take();
      for (;;) {
        p_->Uses.push_back(Ident("library name"));
        if (!Accept(tkComma))
          break;
      }
      Expect(tkSemicolon);
    }
    // Must come before Declarations: ParseType and Name search p_->Libraries, and the name index
    // is built from that list on first use.
    p_->Libraries = ScriptLibraries::LibrariesToLoad(p_->Uses);
    // Constants are read before any body: their names resolve in no routine.
    TRoutine none;
    std::vector<std::pair<std::string, TValue>> noConsts;
    routine_ = &none;
    localConsts_ = &noConsts;
    Declarations();
    // A script may be nothing but its main block, so its start can be token 0.
    std::optional<size_t> mainStart;
    if (Is(kwBegin)) {
      mainStart = pos_;
      // The main block is only skipped here and is compiled after the routines. A final dot is
      // optional, but nothing may follow the block.
      SkipBlock();
      Accept(tkDot);
    }
    if (!Is(tkEnd))
      Fail(Cur(), std::string("Declaration or main block expected, not ") + Describe(Cur()));
    // Bodies, now that every routine and global is known.
    for (auto &h : headers_) {
      // Rewinds to the routine's 'begin'. headers_ no longer grows at this point, so the pointer
      // CompileBody keeps to h.Consts stays valid.
      pos_ = h.BodyStart;
      CompileBody(*h.Routine, h.Consts);
    }
    if (mainStart) {
      pos_ = *mainStart;
      p_->Main = std::make_unique<TRoutine>();
      p_->Main->Name = "main block";
      p_->Main->Line = t_[*mainStart].Line;
      CompileBody(*p_->Main, {});
    }
    // The index exists only if some lookup needed it. Nodes of type TEnumNameExpr point into its
    // entries, so the program takes them over before the index is destroyed with the compiler.
    if (index_)
      p_->EnumNames = index_->Take();
    return program.release();
  }

private:
  // ---- Tokens

  const TToken &Cur() const { return t_[pos_]; }
  bool Is(TTokenKind k) const { return t_[pos_].Kind == k; }
  // Returns the current token and steps on, except at tkEnd, where the position stays. Cur and Is
  // can therefore be called after the input has run out without leaving the vector.
  const TToken &Take() {
    const TToken &t = t_[pos_];
    if (t.Kind != tkEnd)
      ++pos_;
    return t;
  }
  // Consumes the token only when it matches, which suits optional parts such as a comma; Expect is
  // the form for required ones.
  bool Accept(TTokenKind k) {
    if (!Is(k))
      return false;
    Take();
    return true;
  }
  static std::string Describe(const TToken &t) {
    if (t.Kind == tkIdent)
      return "'" + t.Text + "'";
    return TokenName(t.Kind);
  }
  [[noreturn]] void Fail(const TToken &t, std::string text) {
    throw CompileError{t.Line, t.Column, std::move(text)};
  }
  // Fails at the token found instead, naming both the wanted and the actual kind, and otherwise
  // consumes it.
  const TToken &Expect(TTokenKind k) {
    if (!Is(k))
      Fail(Cur(), std::string(TokenName(k)) + " expected, not " + Describe(Cur()));
    return Take();
  }
  // The argument names what the grammar wants here and becomes the start of the error text, as in
  // "library name expected, not ...".
  std::string Ident(const char *what) {
    if (!Is(tkIdent))
      Fail(Cur(), std::string(what) + " expected, not " + Describe(Cur()));
    return Take().Text;
  }
  // Creates a node stamped with the position of the given token. For binary operators that is the
  // operator itself, not the left operand.
  template <class N> std::unique_ptr<N> Node(const TToken &at) {
    auto n = std::make_unique<N>();
    n->Line = at.Line;
    n->Column = at.Column;
    return n;
  }

  // Skips a begin ... end block (for the first reading).
  void SkipBlock() {
    // Counts the words that are closed by an 'end': begin, try and case. For "begin try a; except
    // b; end; end" the depth runs 1, 2, 1, 0 and the loop stops after the last 'end'. It must
    // start on such an opening word, and a block still open at the end of the input is an error.
    int depth = 0;
    do {
      TTokenKind k = Cur().Kind;
      if (k == tkEnd)
        Fail(Cur(), "'end' expected");
      if (k == kwBegin || k == kwTry || k == kwCase)
        ++depth;
      else if (k == kwEnd)
        --depth;
      Take();
    } while (depth > 0);
  }

  // ---- Declarations

  void Declarations() {
    for (;;) {
      // Sections and routines may come in any order and repeat. The first token that starts
      // neither returns control to Run, which decides whether it is legal there.
      if (Is(kwVar)) {
        Take();
        VarSection(nullptr);
      } else if (Is(kwConst)) {
        Take();
        ConstSection(globalConsts_);
      } else if (Is(kwProcedure) || Is(kwFunction)) {
        RoutineDecl();
      } else {
        return;
      }
    }
  }

  // var a, b: T; ... into the globals (routine none) or a routine's locals.
  void VarSection(TRoutine *routine) {
    // One 'var' covers several lines: the section goes on as long as the next token is an
    // identifier.
    while (Is(tkIdent)) {
      std::vector<const TToken *> names;
      for (;;) {
        // Names are collected first because their common type follows them. The pointers stay good
        // since t_ is not changed after construction.
        names.push_back(&Take());
        if (!Accept(tkComma))
          break;
        if (!Is(tkIdent))
          Fail(Cur(), "Identifier expected");
      }
      Expect(tkColon);
      TType type = ParseType();
      Expect(tkSemicolon);
      for (const TToken *n : names) {
        if (routine) {
          // Check and push happen name by name, so "var a, a: Integer" is caught at the second a.
          CheckNewLocal(*routine, *n);
          routine->Slots.push_back({n->Text, type, false, false});
        } else {
          CheckNewGlobal(*n);
          p_->Globals.push_back({n->Text, type, false, false});
        }
      }
    }
  }

  void ConstSection(std::vector<std::pair<std::string, TValue>> &into) {
    while (Is(tkIdent)) {
      const TToken &name = Take();
      // The address of the target list tells a global section from a routine's own constants; the
      // shared global scope is checked only for the former.
      if (&into == &globalConsts_)
        CheckNewGlobal(name);
      Expect(tkEqual);
      const TToken &at = Cur();
      // The value is parsed as an ordinary expression and then has to fold. An earlier global
      // constant works because Name replaces it by a literal; a global variable becomes a TVarRef,
      // which Fold refuses.
      TExprPtr e = Expression(0);
      TValue v;
      if (!Fold(*e, v))
        Fail(at, "Constant value expected");
      Expect(tkSemicolon);
      into.push_back({name.Text, std::move(v)});
    }
  }

  // Literal values, negated numbers and joined texts fold at compile time.
  bool Fold(TExpr &e, TValue &out) {
    // For "-5" the unary node is reached first; the recursion fetches 5 from the literal and the
    // result is -5. Nested signs unwind the same way.
    if (auto *lit = dynamic_cast<TLiteral *>(&e)) {
      out = lit->Value;
      return true;
    }
    if (auto *u = dynamic_cast<TUnaryExpr *>(&e)) {
      TValue a;
      // Only plain values can be negated. Nil is an object value, so "-nil" is reported as not
      // constant.
      if (!Fold(*u->A, a) || a.Kind != vkVariant)
        return false;
      // The variant operators throw for operands they cannot handle; that counts as not constant,
      // so the caller reports it with a script position.
      try {
        out = TValue::Of(u->Not ? Variants::Not(a.V) : -a.V);
      } catch (const Exception &) {
        return false;
      }
      return true;
    }
    return false;
  }

  // Reads a header and its local declarations, then skips the body. Slots are laid out as
  // parameters, Result for functions, declared locals, and later the hidden slots from the body.
  // For "function F(a, b: Integer): Integer; var i: Integer;" that gives a 0, b 1, Result 2, i 3.
  void RoutineDecl() {
    const TToken &kw = Take();
    bool isFunction = kw.Kind == kwFunction;
    const TToken &nameTok = Cur();
    std::string name = Ident("routine name");
    // The routine is not in p_->Routines yet, so the check compares it with earlier declarations
    // only and not with itself.
    CheckNewGlobal(nameTok);
    auto r = std::make_unique<TRoutine>();
    r->Name = name;
    r->Line = nameTok.Line;
    r->IsFunction = isFunction;
    if (Accept(tkLParen)) {
      if (!Is(tkRParen))
        for (;;) {
          // The modifier applies to the whole name group up to the next semicolon: in "var a, b:
          // Integer; c: Double" both a and b are by reference and c is not. 'const' is accepted
          // and leaves the parameter by value here.
          bool byRef = false;
          if (Accept(kwVar))
            byRef = true;
          else
            Accept(kwConst);
          std::vector<const TToken *> names;
          for (;;) {
            if (!Is(tkIdent))
              Fail(Cur(), "Parameter name expected");
            names.push_back(&Take());
            if (!Accept(tkComma))
              break;
          }
          // The type may be left out, and the parameter then keeps a default-constructed TType.
          TType type;
          if (Accept(tkColon))
            type = ParseType();
          for (const TToken *n : names) {
            CheckNewLocal(*r, *n);
            r->Slots.push_back({n->Text, type, byRef, true});
          }
          if (!Accept(tkSemicolon))
            break;
        }
      Expect(tkRParen);
    }
    // Must be taken before Result is added, as the count is what calls are checked against and
    // Result is not an argument.
    r->ParamCount = static_cast<int>(r->Slots.size());
    if (isFunction) {
      Expect(tkColon);
      r->ResultType = ParseType();
      r->ResultSlot = static_cast<int>(r->Slots.size());
      r->Slots.push_back({"Result", r->ResultType, false, false});
    }
    Expect(tkSemicolon);
    // BodyStart is only a placeholder until the local declarations have been read.
    RoutineHeader h{r.get(), 0, {}};
    for (;;) {
      if (Accept(kwVar))
        VarSection(r.get());
      else if (Accept(kwConst))
        ConstSection(h.Consts);
      else
        break;
    }
    if (!Is(kwBegin))
      Fail(Cur(), "'begin' expected, not " + Describe(Cur()));
    // Points at 'begin' itself, because CompileBody expects that word first.
    h.BodyStart = pos_;
    SkipBlock();
    // The last routine of a script without a main block may end with "end.".
    if (!(Is(tkDot) && t_[pos_ + 1].Kind == tkEnd))
      Expect(tkSemicolon);
    else
      Take();
    // Routines and headers are added together, after the declarations succeeded. Calls in bodies
    // can still refer to routines further down, since bodies are compiled when the list is
    // complete.
    p_->Routines.push_back(std::move(r));
    headers_.push_back(std::move(h));
  }

  // Parameters, Result and locals share the slot list, so a local may not reuse a parameter's name
  // or, in a function, be called Result.
  void CheckNewLocal(const TRoutine &r, const TToken &n) {
    for (const auto &s : r.Slots)
      if (SameName(s.Name, n.Text))
        Fail(n, "Identifier redeclared: " + n.Text);
  }
  // Globals, global constants and routines share one scope.
  void CheckNewGlobal(const TToken &n) {
    bool taken = p_->FindRoutine(n.Text) >= 0;
    for (const auto &g : p_->Globals)
      taken = taken || SameName(g.Name, n.Text);
    for (const auto &c : globalConsts_)
      taken = taken || SameName(c.first, n.Text);
    if (taken)
      Fail(n, "Identifier redeclared: " + n.Text);
  }

  // Built on first use, since it visits every registered class and the loaded libraries; a script
  // that needs no enumeration name or type skips that work.
  NameIndex &Index() {
    if (!index_) {
      index_ = std::make_unique<NameIndex>();
      index_->Build(p_->Libraries);
    }
    return *index_;
  }

  // Libraries are asked in their load order and win over the registered classes.
  const TClassInfo *FindClassName(std::string_view name) {
    for (const TScriptLibrary *lib : p_->Libraries)
      if (const TClassInfo *c = lib->FindClass(name))
        return c;
    return Classes::GetClass(name);
  }

  TType ParseType() {
    const TToken &at = Cur();
    std::string name = Ident("Type name");
    static const std::pair<const char *, TTypeKind> kBuiltin[] = {
        {"Integer", tyInteger}, {"Double", tyDouble},   {"Boolean", tyBoolean},
        {"string", tyString},   {"Variant", tyVariant}, {"TDateTime", tyDate},
        {"TRect", tyRect},      {"TPoint", tyPoint},    {"TObject", tyObject},
    };
    // Built-in names are tried before classes and enumerations, so no library type can take over a
    // name such as Integer or TRect.
    for (const auto &[n, k] : kBuiltin)
      if (SameName(n, name))
        return TType{k};
    if (const TClassInfo *c = FindClassName(name))
      return TType{tyObject, nullptr, c};
    if (const TEnumInfo *e = Index().FindType(name))
      return TType{tyEnum, e, nullptr};
    Fail(at, "Unknown type: " + name);
  }

  // ---- Bodies

  struct WithScope {
    // Exactly one of Slot and Variable is in use. WithBase relies on this to choose how to reach
    // the object.
    int Slot;        // hidden slot, or -1
    TExpr *Variable; // the variable itself when the value is one
    // Null when the class cannot be told at compile time. Name then tries such a scope only after
    // every other kind of name has failed.
    const TClassInfo *Class;
    TTypeKind Record; // tyRect / tyPoint for records, else tyVariant
  };

  // Compiles the block at pos_ into r. The per-body state is reset first, so loop, except, lock
  // and with information cannot carry over from one routine to the next. The constants are kept by
  // pointer and have to outlive the call.
  void CompileBody(TRoutine &r, const std::vector<std::pair<std::string, TValue>> &consts) {
    routine_ = &r;
    localConsts_ = &consts;
    loops_ = 0;
    excepts_ = 0;
    locked_.clear();
    withs_.clear();
    depth_ = 0;
    const TToken &begin = Expect(kwBegin);
    auto block = Node<TBlockStmt>(begin);
    StatementList(block->Body, kwEnd);
    Expect(kwEnd);
    r.Body.push_back(std::move(block));
  }

  // Adds a slot without a name, which FindSlot passes over, so script code cannot reach it by
  // accident. The index is returned rather than a reference, because later slots may move the
  // vector's storage.
  int NewHiddenSlot() {
    routine_->Slots.push_back({"", TType{}, false, false});
    return static_cast<int>(routine_->Slots.size()) - 1;
  }

  // Counts one level for its lifetime, so each return path gives the level back. The recursive
  // descent uses the C++ stack, and this limit turns an overly deep script into an error message.
  struct Nest {
    Compiler &c;
    Nest(Compiler &compiler, const TToken &at) : c(compiler) {
      if (++c.depth_ > kMaxNesting)
        c.Fail(at, "Nesting too deep (more than " + std::to_string(kMaxNesting) + " levels)");
    }
    ~Nest() { --c.depth_; }
  };

  // Compiles statements up to one of the closing words, which is left for the caller to consume.
  // tkEnd as the second or third word means it is not used. Without a semicolon the list ends as
  // well, and the caller's Expect then reports whatever token stands there.
  void StatementList(std::vector<TStmtPtr> &into, TTokenKind end1, TTokenKind end2 = tkEnd,
                     TTokenKind end3 = tkEnd) {
    for (;;) {
      if (Is(end1) || (end2 != tkEnd && Is(end2)) || (end3 != tkEnd && Is(end3)))
        return;
      // Empty statements yield null and are dropped, so "a;; b" gives two entries.
      if (TStmtPtr s = Statement())
        into.push_back(std::move(s));
      if (!Accept(tkSemicolon))
        return;
    }
  }

  // Returns null for an empty statement and consumes nothing then. The bodies of if, while, for,
  // case, with and handlers may therefore be null, and code that walks the tree must allow for it.
  TStmtPtr Statement() {
    const TToken &at = Cur();
    Nest nest(*this, at);
    switch (at.Kind) {
    case tkSemicolon:
    case kwEnd:
    case kwUntil:
    case kwExcept:
    case kwFinally:
    case kwElse: return nullptr;
    case kwBegin: {
      Take();
      auto b = Node<TBlockStmt>(at);
      StatementList(b->Body, kwEnd);
      Expect(kwEnd);
      return b;
    }
    case kwIf: {
      Take();
      auto s = Node<TIfStmt>(at);
      s->Cond = Expression(0);
      Expect(kwThen);
      s->Then = Statement();
      // The nested Statement call has already taken an 'else' that follows it, so in "if a then if
      // b then c else d" the else belongs to the inner if.
      if (Accept(kwElse))
        s->Else = Statement();
      return s;
    }
    case kwWhile: {
      Take();
      auto s = Node<TWhileStmt>(at);
      s->Cond = Expression(0);
      Expect(kwDo);
      // A counter rather than a flag, because leaving an inner loop must not end the outer one. It
      // is what permits Break and Continue.
      ++loops_;
      s->Body = Statement();
      --loops_;
      return s;
    }
    case kwRepeat: {
      Take();
      auto s = Node<TRepeatStmt>(at);
      ++loops_;
      // The statements run up to 'until' without needing begin and end.
      StatementList(s->Body, kwUntil);
      --loops_;
      Expect(kwUntil);
      s->Cond = Expression(0);
      return s;
    }
    case kwFor: return ForStatement();
    case kwCase: return CaseStatement();
    case kwWith: return WithStatement();
    case kwTry: return TryStatement();
    case kwRaise: {
      Take();
      auto s = Node<TRaiseStmt>(at);
      // A bare raise re-raises, so it is allowed only while an except part is being compiled.
      if (Is(tkSemicolon) || Is(kwEnd) || Is(kwElse) || Is(kwUntil) || Is(kwExcept) ||
          Is(kwFinally)) {
        if (!excepts_)
          Fail(at, "'raise' without an exception outside an except part");
      } else {
        s->E = Expression(0);
      }
      return s;
    }
    case tkIdent: return SimpleStatement();
    default: Fail(at, "Statement expected, not " + Describe(at));
    }
  }

  TStmtPtr SimpleStatement() {
    const TToken &at = Cur();
    // Exit, Break and Continue, unless the script declares the names.
    static const std::pair<const char *, TFlow> kFlows[] = {
        {"Exit", flExit}, {"Break", flBreak}, {"Continue", flContinue}};
    for (const auto &[n, flow] : kFlows)
      if (SameName(at.Text, n) && !DeclaredHere(at.Text)) {
        Take();
        if (flow != flExit && !loops_)
          Fail(at, std::string(n) + " outside a loop");
        auto s = Node<TFlowStmt>(at);
        s->Flow = flow;
        return s;
      }
    // The false argument says that no value is needed, so a procedure call is accepted as a
    // statement.
    TExprPtr target = Designator(false);
    if (Is(tkAssign)) {
      const TToken &op = Take();
      CheckAssignable(*target, at);
      auto s = Node<TAssignStmt>(op);
      // Moves the node's position from the assignment sign to the start of the target.
      s->Line = at.Line;
      s->Column = at.Column;
      s->Target = std::move(target);
      // Typed views of Target, at most one of them non-null. They do not own anything and stay
      // valid as long as the node keeps its target.
      s->Member = dynamic_cast<TMemberExpr *>(s->Target.get());
      s->Var = dynamic_cast<TVarRef *>(s->Target.get());
      // A bare routine name or nil may set an event.
      const TToken &v = Cur();
      if (v.Kind == kwNil) {
        // Marks that the value is nil; the word itself is still compiled as an ordinary value
        // below.
        s->EventRoutine = -1;
      } else if (v.Kind == tkIdent && dynamic_cast<TMemberExpr *>(s->Target.get()) &&
                 !DeclaredLocally(v.Text) && AtEndOfStatement(pos_ + 1)) {
        int r = p_->FindRoutine(v.Text);
        // A local name or a with member of the same name goes before the routine, as it does in
        // Name.
        if (r >= 0 && !FindWithMember(v.Text)) {
          Take();
          // Built here and not through Designator, whose argument count check would refuse the
          // bare name of a routine with parameters. Bare marks the node, and EventRoutine records
          // the index for use as a handler.
          auto call = Node<TCallExpr>(v);
          call->Routine = r;
          call->Bare = true;
          s->EventRoutine = r;
          s->Value = std::move(call);
          return s;
        }
      }
      s->Value = Expression(0);
      return s;
    }
    auto s = Node<TExprStmt>(at);
    s->E = std::move(target);
    return s;
  }

  // Looks at a token ahead without consuming. The caller passes the position after an identifier,
  // which is in range because the list closes with tkEnd.
  bool AtEndOfStatement(size_t i) const {
    TTokenKind k = t_[i].Kind;
    return k == tkSemicolon || k == kwEnd || k == kwElse || k == kwUntil || k == kwExcept ||
           k == kwFinally || k == tkEnd;
  }

  void CheckAssignable(TExpr &target, const TToken &at) {
    if (auto *v = dynamic_cast<TVarRef *>(&target)) {
      // Every mention of a variable creates its own TVarRef, so identity is judged by scope and
      // index, not by pointer.
      for (const TVarRef *l : locked_)
        if (l->Global == v->Global && l->Index == v->Index)
          Fail(at, "Cannot assign to the for variable " + at.Text);
      return;
    }
    if (!target.Assignable())
      Fail(at, "Cannot assign to " + at.Text);
  }

  TStmtPtr ForStatement() {
    const TToken &at = Take();
    auto s = Node<TForStmt>(at);
    const TToken &vt = Cur();
    TExprPtr v = Designator(false);
    auto *var = dynamic_cast<TVarRef *>(v.get());
    // Members, indexed values and calls are other node types and fail the cast; a variable of type
    // Variant or Double fails the type test.
    if (!var || var->Type.Kind != tyInteger)
      Fail(vt, "The for variable must be an Integer variable");
    // Also rejects a nested loop over the same variable, since the outer loop has it locked by
    // then.
    CheckAssignable(*var, vt);
    // Ownership moves to the more specific pointer type; the cast above has proved that both point
    // to the same node.
    v.release();
    s->Var.reset(var);
    Expect(tkAssign);
    s->From = Expression(0);
    if (Accept(kwDownto))
      s->Down = true;
    else
      Expect(kwTo);
    s->To = Expression(0);
    Expect(kwDo);
    // Each loop reserves its own end slot in the routine, so nested loops do not share one.
    s->EndSlot = NewHiddenSlot();
    // Locked only for the body: assigning to the variable or passing it as a var argument is an
    // error there, and the lock ends with the loop.
    locked_.push_back(s->Var.get());
    ++loops_;
    s->Body = Statement();
    --loops_;
    locked_.pop_back();
    return s;
  }

  TStmtPtr CaseStatement() {
    const TToken &at = Take();
    auto s = Node<TCaseStmt>(at);
    s->Selector = Expression(0);
    Expect(kwOf);
    // A case without branches is accepted, and the semicolon after the last branch may be missing.
    while (!Is(kwEnd) && !Is(kwElse)) {
      TCaseStmt::Branch b;
      for (;;) {
        const TToken &lt = Cur();
        TExprPtr lo = Expression(0), hi;
        if (Accept(tkDotDot))
          hi = Expression(0);
        TValue dummy;
        // Folding serves only as a test here, and the label keeps its expression. A bare
        // enumeration name is let through unfolded, because its number depends on the type it is
        // compared with.
        bool constant = dynamic_cast<TEnumNameExpr *>(lo.get()) || Fold(*lo, dummy);
        if (!constant || (hi && !Fold(*hi, dummy)))
          Fail(lt, "Constant label expected");
        // A null second part marks a single value: "1, 3..5:" gives {1, null} and {3, 5}.
        b.Labels.push_back({std::move(lo), std::move(hi)});
        if (!Accept(tkComma))
          break;
      }
      Expect(tkColon);
      b.Body = Statement();
      s->Branches.push_back(std::move(b));
      if (!Accept(tkSemicolon))
        break;
    }
    if (Accept(kwElse)) {
      s->HasElse = true;
      StatementList(s->Else, kwEnd);
    }
    Expect(kwEnd);
    return s;
  }

  TStmtPtr WithStatement() {
    const TToken &at = Take();
    std::vector<std::unique_ptr<TWithStmt>> chain;
    size_t pushed = 0;
    for (;;) {
      const TToken &et = Cur();
      auto w = Node<TWithStmt>(et);
      w->Value = Expression(0);
      WithScope scope{-1, nullptr, w->Value->StaticClass(), tyVariant};
      // A variable is used directly, so that setting Left inside "with R do" addresses R itself.
      // Other values get a hidden slot, to which member accesses in the body refer.
      if (auto *var = dynamic_cast<TVarRef *>(w->Value.get())) {
        scope.Variable = var;
        if (var->Type.Kind == tyRect || var->Type.Kind == tyPoint)
          scope.Record = var->Type.Kind;
      } else {
        w->Slot = NewHiddenSlot();
        scope.Slot = w->Slot;
      }
      // Pushed before the next expression is read, so in "with A, B do" the name B may be a member
      // of A.
      withs_.push_back(scope);
      ++pushed;
      chain.push_back(std::move(w));
      if (!Accept(tkComma))
        break;
    }
    (void)at;
    Expect(kwDo);
    TStmtPtr body = Statement();
    // Drops exactly the scopes of this statement; those of enclosing with statements remain.
    withs_.resize(withs_.size() - pushed);
    // Wraps from the inside out. For "with A, B do S" B receives S, then A receives B, and A is
    // returned.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      (*it)->Body = std::move(body);
      body = std::move(*it);
    }
    return body;
  }

  TStmtPtr TryStatement() {
    const TToken &at = Take();
    auto s = Node<TTryStmt>(at);
    // Either word may end the protected part; the one found decides whether this is a finally or
    // an except.
    StatementList(s->Body, kwExcept, kwFinally);
    if (Accept(kwFinally)) {
      s->Finally = true;
      StatementList(s->After, kwEnd);
      Expect(kwEnd);
      return s;
    }
    Expect(kwExcept);
    // Raised for handlers, the else part and plain except statements alike, so a bare raise is
    // legal in all of them. It is a count because a try may stand inside an except part.
    ++excepts_;
    if (Is(kwOn)) {
      while (Is(kwOn)) {
        const TToken &on = Take();
        (void)on;
        TTryStmt::Handler h;
        std::string varName;
        const TToken *varTok = nullptr;
        const TToken &ct = Cur();
        // The first identifier may be a class or a variable; only a following colon shows that it
        // was the variable, as in "on E: EError do".
        std::string cls = Ident("Exception class");
        if (Accept(tkColon)) {
          varName = cls;
          varTok = &ct;
          const TToken &ct2 = Cur();
          cls = Ident("Exception class");
          h.Class = FindException(cls, ct2);
        } else {
          h.Class = FindException(cls, ct);
        }
        Expect(kwDo);
        if (varTok) {
          h.Slot = NewHiddenSlot();
          routine_->Slots[h.Slot].Name = varName;
          // Name looks here, newest first, before it searches the slots. Two handlers that both
          // call their variable E thus each reach their own slot, where a search by slot name
          // would find the first one.
          exceptVars_.push_back({varName, h.Slot});
        }
        h.Body = Statement();
        if (varTok)
          exceptVars_.pop_back();
        s->Handlers.push_back(std::move(h));
        if (!Accept(tkSemicolon))
          break;
      }
      if (Accept(kwElse)) {
        s->HasElse = true;
        StatementList(s->Else, kwEnd);
      }
    } else {
      StatementList(s->After, kwEnd);
    }
    --excepts_;
    Expect(kwEnd);
    return s;
  }

  // Only the loaded libraries supply exception classes; the first one that knows the name wins.
  const TLibraryException *FindException(const std::string &name, const TToken &at) {
    for (const TScriptLibrary *lib : p_->Libraries)
      if (const TLibraryException *e = lib->FindException(name))
        return e;
    Fail(at, "Unknown identifier: " + name);
  }

  // ---- Names

  int FindSlot(const TRoutine &r, std::string_view name) const {
    // Hidden slots have an empty name and are skipped.
    for (size_t i = 0; i < r.Slots.size(); ++i)
      if (!r.Slots[i].Name.empty() && SameName(r.Slots[i].Name, name))
        return static_cast<int>(i);
    return -1;
  }
  // Covers what belongs to the current body: slots, handler variables and local constants. With
  // members are not included, so callers test those separately.
  bool DeclaredLocally(std::string_view name) const {
    if (FindSlot(*routine_, name) >= 0)
      return true;
    for (const auto &v : exceptVars_)
      if (SameName(v.first, name))
        return true;
    for (const auto &c : *localConsts_)
      if (SameName(c.first, name))
        return true;
    return false;
  }
  // Tells whether the script itself declares the name. That is how a script can redefine Exit,
  // Break, Continue, True or False.
  bool DeclaredHere(std::string_view name) const {
    if (DeclaredLocally(name) || p_->FindRoutine(name) >= 0)
      return true;
    for (const auto &g : p_->Globals)
      if (SameName(g.Name, name))
        return true;
    for (const auto &c : globalConsts_)
      if (SameName(c.first, name))
        return true;
    return false;
  }

  // For locals the type comes from routine_, so this must be called while the right routine is
  // current.
  std::unique_ptr<TVarRef> VarNode(const TToken &at, bool global, int index) {
    auto v = Node<TVarRef>(at);
    v->Global = global;
    v->Index = index;
    v->Type = global ? p_->Globals[index].Type : routine_->Slots[index].Type;
    return v;
  }

  static bool ClassHasMember(const TClassInfo *c, std::string_view name) {
    return c->FindMember(name) || c->FindProperty(name) || c->FindPublicProperty(name);
  }

  // A with scope whose object's class is known and has the member, innermost first.
  const WithScope *FindWithMember(std::string_view name) const {
    // Goes from the newest scope outward, so an inner with hides an outer one. TRect and TPoint
    // have no class here, hence the fixed field names.
    for (auto it = withs_.rbegin(); it != withs_.rend(); ++it) {
      if (it->Class && ClassHasMember(it->Class, name))
        return &*it;
      if (it->Record == tyRect && (SameName(name, "Left") || SameName(name, "Top") ||
                                   SameName(name, "Right") || SameName(name, "Bottom")))
        return &*it;
      if (it->Record == tyPoint && (SameName(name, "X") || SameName(name, "Y")))
        return &*it;
    }
    return nullptr;
  }

  // Makes a fresh node for each use, because a node has one owner and cannot be shared between
  // expressions.
  TExprPtr WithBase(const TToken &at, const WithScope &w) {
    if (w.Variable) {
      auto *v = static_cast<TVarRef *>(w.Variable);
      return VarNode(at, v->Global, v->Index);
    }
    return VarNode(at, false, w.Slot);
  }

  TExprPtr WithMember(const TToken &at, const WithScope &w) {
    auto m = Node<TMemberExpr>(at);
    m->Base = WithBase(at, w);
    m->Name = at.Text;
    // The class of an object property is noted so that a longer chain such as Font.Name can be
    // checked further along.
    if (w.Class)
      if (const TPropInfo *p = w.Class->FindProperty(at.Text))
        m->Known = p->ObjectClass();
    return m;
  }

  TExprPtr Literal(const TToken &at, TValue v) {
    auto lit = Node<TLiteral>(at);
    lit->Value = std::move(v);
    return lit;
  }

  // The head of a designator: a name resolved by scope.
  TExprPtr Name(const TToken &at, bool &isRoutine) {
    isRoutine = false;
    const std::string &name = at.Text;
    if (SameName(name, "True") || SameName(name, "False"))
      if (!DeclaredHere(name))
        return Literal(at, TValue::Of(Variant(SameName(name, "True"))));
    // With members come before even parameters and locals, so a local called Width is hidden
    // inside a with whose class has a Width.
    if (const WithScope *w = FindWithMember(name))
      return WithMember(at, *w);
    // 1. parameters, locals and Result
    for (auto it = exceptVars_.rbegin(); it != exceptVars_.rend(); ++it)
      if (SameName(it->first, name))
        return VarNode(at, false, it->second);
    int slot = FindSlot(*routine_, name);
    if (slot >= 0)
      return VarNode(at, false, slot);
    for (const auto &c : *localConsts_)
      if (SameName(c.first, name))
        return Literal(at, c.second);
    // 2. globals and routines
    for (size_t i = 0; i < p_->Globals.size(); ++i)
      if (SameName(p_->Globals[i].Name, name))
        return VarNode(at, true, static_cast<int>(i));
    for (const auto &c : globalConsts_)
      if (SameName(c.first, name))
        return Literal(at, c.second);
    // No node is made here: Designator must read the arguments first, then looks the routine up
    // again.
    if (p_->FindRoutine(name) >= 0) {
      isRoutine = true;
      return nullptr;
    }
    // 3. the form's components
    if (TComponent *form = scripter_.Form())
      if (TComponent *c = form->FindComponent(name)) {
        auto n = Node<TComponentName>(at);
        n->Name = name;
        // The class is taken from the component as it exists at compile time, which gives later
        // member links a known type.
        n->Class = &c->ClassType();
        n->Found = TWeakRef(c);
        return n;
      }
    // 4. the loaded libraries
    for (const TScriptLibrary *lib : p_->Libraries) {
      // Within one library constants go before routines, then classes, then exceptions.
      // FindLibraryRoutine depends on this order.
      if (const TLibraryConstant *k = lib->FindConstant(name)) {
        // Constants without a script type are used as plain values; typed ones are converted by
        // their type first.
        auto lit =
            Literal(at, k->Type.Kind == skNone ? TValue::Of(k->Value)
                                               : FromCell(TScriptCell{k->Value, nullptr}, k->Type));
        return lit;
      }
      if (lib->FindRoutine(name)) {
        isRoutine = true;
        return nullptr;
      }
      if (const TClassInfo *c = lib->FindClass(name)) {
        auto n = Node<TClassName>(at);
        n->Class = c;
        return n;
      }
      if (const TLibraryException *e = lib->FindException(name)) {
        auto n = Node<TClassName>(at);
        n->Exception = e;
        return n;
      }
    }
    // 5. the classes registered for streaming
    if (const TClassInfo *c = Classes::GetClass(name)) {
      auto n = Node<TClassName>(at);
      n->Class = c;
      return n;
    }
    // Names of enumerations and identifiers, typed by their context.
    if (const TEnumName *e = Index().Find(name)) {
      auto n = Node<TEnumNameExpr>(at);
      n->Names = e;
      return n;
    }
    // A with object whose class is not known here may have it.
    for (auto it = withs_.rbegin(); it != withs_.rend(); ++it)
      if (!it->Class && it->Record == tyVariant)
        return WithMember(at, *it);
    // Reached only when no with scope of unknown class is open, as such a scope would have taken
    // the name and left the check to run time.
    Fail(at, "Unknown identifier: " + name);
  }

  // The routine Name() found: the first library with a constant or routine of the name.
  const TLibraryRoutine *FindLibraryRoutine(std::string_view name) const {
    // Repeats the search order of Name. When Name reported a library routine, the result here is
    // not null, which Designator counts on.
    for (const TScriptLibrary *lib : p_->Libraries) {
      if (lib->FindConstant(name))
        return nullptr;
      if (const TLibraryRoutine *r = lib->FindRoutine(name))
        return r;
    }
    return nullptr;
  }

  // Reads expressions up to the closing token and consumes it. An empty list is allowed; callers
  // that need an element check for themselves.
  std::vector<TExprPtr> Arguments(TTokenKind close) {
    std::vector<TExprPtr> args;
    if (!Is(close))
      for (;;) {
        args.push_back(Expression(0));
        if (!Accept(tkComma))
          break;
      }
    Expect(close);
    return args;
  }

  // A var parameter writes back, so the argument must be a variable, and not the control variable
  // of a running for loop, which could otherwise be changed through the call.
  void CheckVarArgument(TExpr &arg, const TToken &at, const std::string &param) {
    if (!arg.IsVariable())
      Fail(at, "The argument for var parameter " + param + " must be a variable");
    if (auto *v = dynamic_cast<TVarRef *>(&arg))
      for (const TVarRef *l : locked_)
        if (l->Global == v->Global && l->Index == v->Index)
          Fail(at, "Cannot pass the for variable as a var argument");
  }

  // name [(args)] { .member [(args)] | [index] }
  TExprPtr Designator(bool asValue) {
    // Builds calls, typecasts and chains of members and indexes. With asValue set, a procedure at
    // the head is an error since it yields nothing.
    const TToken &at = Take();
    bool isRoutine = false;
    TExprPtr e = Name(at, isRoutine);
    if (isRoutine) {
      int r = p_->FindRoutine(at.Text);
      std::vector<TExprPtr> args;
      std::vector<const TToken *> argTokens;
      if (Is(tkLParen)) {
        Take();
        if (!Is(tkRParen))
          for (;;) {
            // The first token of each argument is kept so that a var parameter error points at
            // that argument and not at the routine name.
            argTokens.push_back(&Cur());
            args.push_back(Expression(0));
            if (!Accept(tkComma))
              break;
          }
        Expect(tkRParen);
      }
      // A routine of the script needs the exact number of arguments. A name without parentheses
      // counts as a call with none, so "x := F" for a one-parameter F fails with 0 given, 1
      // expected.
      if (r >= 0) {
        TRoutine &routine = *p_->Routines[r];
        if (static_cast<int>(args.size()) != routine.ParamCount)
          Fail(at, "Wrong number of arguments for " + routine.Name + ": " +
                       std::to_string(args.size()) + " given, " +
                       std::to_string(routine.ParamCount) + " expected");
        for (size_t i = 0; i < args.size(); ++i)
          if (routine.Slots[i].ByRef)
            CheckVarArgument(*args[i], *argTokens[i], routine.Slots[i].Name);
        if (asValue && !routine.IsFunction)
          Fail(at, "Procedure " + routine.Name + " has no value");
        auto call = Node<TCallExpr>(at);
        call->Routine = r;
        call->Args = std::move(args);
        e = std::move(call);
      } else {
        const TLibraryRoutine *lr = FindLibraryRoutine(at.Text);
        // Optional parameters lower only the minimum: with three parameters, one of them optional,
        // two or three arguments pass.
        size_t required = 0;
        for (const auto &p : lr->Params)
          if (!p.Optional)
            ++required;
        if (args.size() < required || args.size() > lr->Params.size())
          Fail(at, "Wrong number of arguments for " + lr->Name + ": " +
                       std::to_string(args.size()) + " given, " +
                       std::to_string(lr->Params.size()) + " expected");
        for (size_t i = 0; i < args.size(); ++i)
          if (lr->Params[i].ByRef)
            CheckVarArgument(*args[i], *argTokens[i], lr->Params[i].Name);
        if (asValue && lr->Result.Kind == skNone)
          Fail(at, "Procedure " + lr->Name + " has no value");
        auto call = Node<TLibraryCall>(at);
        call->Routine = lr;
        call->Args = std::move(args);
        e = std::move(call);
      }
    } else if (auto *cls = dynamic_cast<TClassName *>(e.get()); cls && Is(tkLParen)) {
      // A class applied to one value is a typecast.
      Take();
      auto cast = Node<TTypecast>(at);
      // Copied before e is replaced below, because cls points into the node that e owns.
      cast->Class = cls->Class;
      cast->Arg = Expression(0);
      Expect(tkRParen);
      e = std::move(cast);
    }
    // Each link wraps the expression so far in a new node, so a long chain makes a deep tree
    // although the parser only loops. The 201st link is refused.
    int links = 0;
    for (;;) {
      const TToken &lt = Cur();
      if (Is(tkDot)) {
        Take();
        const TToken &mt = Cur();
        std::string name = Ident("Member name");
        auto m = Node<TMemberExpr>(mt);
        // Has to happen before e is moved into Base, since it asks the base expression for its
        // class.
        if (const TClassInfo *known = e->StaticClass())
          if (const TPropInfo *p = known->FindProperty(name))
            m->Known = p->ObjectClass();
        m->Base = std::move(e);
        m->Name = name;
        if (Is(tkLParen)) {
          Take();
          // Keeps "a.B()" distinct from "a.B", which have the same empty argument list.
          m->HasArgs = true;
          m->Args = Arguments(tkRParen);
        }
        e = std::move(m);
      } else if (Is(tkLBracket)) {
        Take();
        auto ix = Node<TIndexExpr>(lt);
        ix->Base = std::move(e);
        ix->Args = Arguments(tkRBracket);
        if (ix->Args.empty())
          Fail(lt, "Index expected");
        e = std::move(ix);
      } else {
        return e;
      }
      if (++links > kMaxNesting)
        Fail(lt, "Nesting too deep (more than " + std::to_string(kMaxNesting) + " levels)");
    }
  }

  // ---- Expressions, by priority: 0 relations, 1 adding, 2 multiplying, 3 factors.

  static bool BinaryAt(int level, TTokenKind k, TBinaryOp &op) {
    // 'and' ranks with multiplication and 'or' with addition, both above comparisons. "a = 1 and b
    // = 2" is therefore read as "(a = (1 and b)) = 2", and scripts must put the comparisons in
    // parentheses.
    switch (level) {
    case 0:
      switch (k) {
      case tkEqual: op = opEq; return true;
      case tkNotEqual: op = opNe; return true;
      case tkLess: op = opLt; return true;
      case tkLessEqual: op = opLe; return true;
      case tkGreater: op = opGt; return true;
      case tkGreaterEqual: op = opGe; return true;
      case kwIn: op = opIn; return true;
      default: return false;
      }
    case 1:
      switch (k) {
      case tkPlus: op = opAdd; return true;
      case tkMinus: op = opSub; return true;
      case kwOr: op = opOr; return true;
      default: return false;
      }
    case 2:
      switch (k) {
      case tkStar: op = opMul; return true;
      case tkSlash: op = opDiv; return true;
      case kwDiv: op = opIntDiv; return true;
      case kwMod: op = opMod; return true;
      case kwAnd: op = opAnd; return true;
      default: return false;
      }
    default: return false;
    }
  }

  // Precedence climbing: each level reads its operands one level higher and loops over its own
  // operators. In "2 + 3 * 4" level 1 takes 2 and the plus, and its right operand from level 2 is
  // the whole "3 * 4". "1 - 2 - 3" becomes "(1 - 2) - 3".
  TExprPtr Expression(int level) {
    if (level == 3)
      return Factor();
    const TToken &at = Cur();
    std::optional<Nest> nest;
    // Counted at the entry level only; otherwise one plain expression would use up three levels.
    if (level == 0)
      nest.emplace(*this, at);
    TExprPtr left = Expression(level + 1);
    int chain = 0;
    TBinaryOp op;
    while (BinaryAt(level, Cur().Kind, op)) {
      const TToken &ot = Take();
      // Left grouping nests the tree one level per operator.
      if (++depth_ > kMaxNesting)
        Fail(ot, "Nesting too deep (more than " + std::to_string(kMaxNesting) + " levels)");
      ++chain;
      auto b = Node<TBinaryExpr>(ot);
      b->Op = op;
      b->A = std::move(left);
      b->B = Expression(level + 1);
      left = std::move(b);
    }
    // Gives back the levels that this chain added, so neighbouring expressions do not add up.
    depth_ -= chain;
    return left;
  }

  TExprPtr Factor() {
    const TToken &at = Cur();
    switch (at.Kind) {
    case tkInteger:
      Take();
      // Values within 32 bits are stored as such and larger ones as 64 bits: 2147483647 stays
      // 32-bit, 2147483648 does not.
      return Literal(at, TValue::Of(at.Int >= INT32_MIN && at.Int <= INT32_MAX
                                        ? Variant(static_cast<int32_t>(at.Int))
                                        : Variant(at.Int)));
    case tkReal: Take(); return Literal(at, TValue::Of(Variant(at.Real)));
    case tkText: Take(); return Literal(at, TValue::Of(Variant(at.Text)));
    case kwNil: Take(); return Literal(at, TValue::Object(nullptr));
    case tkLParen: {
      Take();
      // Parentheses leave no node; their effect is in how the tree is grouped.
      TExprPtr e = Expression(0);
      Expect(tkRParen);
      return e;
    }
    case kwNot:
    case tkMinus: {
      Take();
      Nest nest(*this, at);
      auto u = Node<TUnaryExpr>(at);
      u->Not = at.Kind == kwNot;
      // The operand is a factor, so the sign binds tighter than any binary operator: "not a = b"
      // means "(not a) = b".
      u->A = Factor();
      return u;
    }
    case tkPlus: Take(); return Factor();
    case tkLBracket: {
      Take();
      auto s = Node<TSetExpr>(at);
      if (!Is(tkRBracket))
        for (;;) {
          // A missing upper bound stays null and marks a single element; "[]" gives a set without
          // items.
          TExprPtr lo = Expression(0), hi;
          if (Accept(tkDotDot))
            hi = Expression(0);
          s->Items.push_back({std::move(lo), std::move(hi)});
          if (!Accept(tkComma))
            break;
        }
      Expect(tkRBracket);
      return s;
    }
    case tkIdent: return Designator(true);
    default: Fail(at, "Expression expected, not " + Describe(at));
    }
  }

  TatPascalScripter &scripter_;
  // Not changed after construction. References from Cur and Take, as well as saved positions, rely
  // on that.
  std::vector<TToken> t_;
  size_t pos_ = 0;
  // Borrowed from the unique_ptr in Run and valid only during that call.
  TProgram *p_ = nullptr;
  std::vector<RoutineHeader> headers_;
  std::vector<std::pair<std::string, TValue>> globalConsts_;
  std::unique_ptr<NameIndex> index_;
  // The body being compiled.
  TRoutine *routine_ = nullptr;
  const std::vector<std::pair<std::string, TValue>> *localConsts_ = nullptr;
  int loops_ = 0;
  int excepts_ = 0;
  int depth_ = 0;
  // Variables of the enclosing for loops, innermost last; the nodes belong to their TForStmt.
  std::vector<const TVarRef *> locked_;
  std::vector<WithScope> withs_;
  std::vector<std::pair<std::string, int>> exceptVars_;
};

} // namespace

// Returns the index that TCallExpr::Routine stores, or -1. Routines must therefore keep their
// order once bodies are being compiled.
int TProgram::FindRoutine(std::string_view name) const {
  for (size_t i = 0; i < Routines.size(); ++i)
    if (SameName(Routines[i]->Name, name))
      return static_cast<int>(i);
  return -1;
}

// Deleting needs the complete type, so code that knows the class only by a forward declaration can
// go through these functions.
void Delete(TProgram *program) { delete program; }
void Delete(TMachine *machine) { delete machine; }

// Turns errors from the lexer and from the compiler into one exception type with scripter name,
// line and column. The returned program belongs to the caller, and Delete can free it.
TProgram *Compile(TatPascalScripter &scripter, const std::string &source) {
  try {
    return Compiler(scripter, Tokenize(source)).Run();
  } catch (const TLexError &e) {
    throw EScriptError(scripter.Name(), e.Line, e.Column, e.Text);
  } catch (const CompileError &e) {
    throw EScriptError(scripter.Name(), e.Line, e.Column, e.Text);
  }
}

// Gives -1 for an unknown routine, which keeps it apart from a routine without parameters, where
// the result is 0.
int ParamCount(const TProgram &program, std::string_view name) {
  int r = program.FindRoutine(name);
  return r < 0 ? -1 : program.Routines[r]->ParamCount;
}

} // namespace ScriptEngine
