// Formula paths: "Owner.Component.Property" resolved through the report's hooks,
// the owned components and the published properties of the class registry,
// and the published information of the parser's own classes.
#include <algorithm>

#include "engine/RLParser.h"

namespace {

// A property its class hides from scripts (a connection's password, and the
// connection properties that may carry one) is never handed to a formula
// either, whichever way the formula reaches it.
bool IsSecret(const TPersistent *object, const std::string &name) {
  // A path walk may start from a null owner, and a null object has no class to ask, so the answer
  // is false and the callers go on to their own null handling.
  if (!object)
    return false;
  const TPropInfo *prop = object->ClassType().FindProperty(name);
  return prop && prop->ScriptHidden;
}

// Bit i stands for the element at index i, so bits 5 over the elements A, B, C gives "A,C". No
// bits give empty text, and the limit of 64 keeps the shift within the width of int64_t.
std::string SetToText(const TEnumInfo &type, int64_t bits) {
  std::string text;
  for (int i = 0; i < type.Count() && i < 64; ++i)
    if (bits & (int64_t(1) << i)) {
      if (!text.empty())
        text += ',';
      text += type.Name(i);
    }
  return text;
}

std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Element names separated by ",", with or without the brackets.
int64_t TextToSet(const TEnumInfo &type, const std::string &value) {
  std::string text = Trim(value);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
    text = text.substr(1, text.size() - 2);
  int64_t bits = 0;
  size_t start = 0;
  // The "<=" lets empty text and text ending in a comma run one more pass at the very end; that
  // pass yields an empty item, which is skipped, so "" gives no bits and "A," gives just A.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = Trim(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (!item.empty()) {
      int element = type.Value(item);
      // Unknown names come back negative, and an index of 64 or more has no bit in the result;
      // both are refused before the shift. A repeated name only sets the same bit again.
      if (element < 0 || element >= 64)
        throw EPropertyError("Invalid property element: " + item);
      bits |= int64_t(1) << element;
    }
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return bits;
}

// The order matters: the index of a name is the ordinal written to the property, so "False" is 0
// and "True" is 1. GetAttribute reads booleans as the same two words, so a value read can be
// written back.
const TEnumInfo BooleanInfo("Boolean", {"False", "True"});

// The value is matched as text against the element names. Booleans use BooleanInfo, so their
// property entry needs no EnumType.
int EnumValue(const TPropInfo &prop, const Variant &value) {
  std::string text = value.AsString();
  const TEnumInfo &type = prop.Kind == pkBoolean ? BooleanInfo : *prop.EnumType;
  int result = type.Value(text);
  if (result < 0)
    throw EPropertyError("Invalid property element: " + text);
  return result;
}

} // namespace

// Follows the parts from the parser's owner as far as they name objects. In "Band.Color", if Band
// is found and Color is not an object, the result is Band with attribute "Color"; if every part is
// an object, the attribute is empty. On false, neither output has been touched.
bool TRLExpressionParser::ResolvePath(const std::string &path, TPersistent *&object,
                                      std::string &attribute) {
  TPersistent *current = Owner();
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    bool last = dot == std::string::npos;
    std::string part = path.substr(start, last ? std::string::npos : dot - start);
    // Rejects an empty path as well as "A..B" and "A.".
    if (part.empty())
      return false;
    TPersistent *found = FindObject(current, part);
    if (!found) {
      // Only the last part may fail to be an object. It is handed back as an attribute without
      // checking that it exists, and the object is null when there is no owner; GetAttribute and
      // SetAttribute deal with both.
      if (!last)
        return false;
      object = current;
      attribute = part;
      return true;
    }
    current = found;
    if (last)
      break;
    start = dot + 1;
  }
  object = current;
  attribute.clear();
  return true;
}

// The first source that answers wins: the hook, the component's own name, its owned components,
// then its published object properties.
TPersistent *TRLExpressionParser::FindObject(TPersistent *current, const std::string &name) {
  // Must come before the hook, which could otherwise hand out the hidden object. As the last part
  // of a path, the name then becomes an attribute, which GetAttribute and SetAttribute refuse by
  // the same test.
  if (IsSecret(current, name))
    return nullptr;
  TPersistent *found = nullptr;
  if (OnFindAgregate)
    OnFindAgregate(this, current, name, found);
  if (!found)
    if (auto *component = ClassCast<TComponent>(current)) {
      // A component answers to its own name, so a path may begin with the owner's name and stay on
      // the owner.
      if (SameName(component->Name(), name))
        found = component;
      else
        for (int i = 0; i < component->ComponentCount() && !found; ++i)
          if (SameName(component->Components(i)->Name(), name))
            found = component->Components(i);
    }
  if (!found && current)
    if (const TPropInfo *prop = current->ClassType().FindProperty(name))
      if ((prop->Kind == pkClass || prop->Kind == pkComponent) && prop->GetObject)
        found = prop->GetObject(*current);
  return found;
}

// The hook goes first and the class registry second. Hidden, unknown and unreadable properties,
// and those holding objects, give an empty Variant rather than an exception.
Variant TRLExpressionParser::GetAttribute(TPersistent *object, const std::string &name) {
  Variant result;
  if (IsSecret(object, name))
    return result;
  if (OnGetAttribute)
    OnGetAttribute(this, object, name, result);
  // An empty result means the hook had no answer, so a hook cannot report an empty value as final.
  if (!result.IsEmpty())
    return result;
  // ResolvePath leaves the name empty when the whole path named an object; the formula then sees
  // the class name in brackets.
  if (name.empty())
    return Variant(object ? "[" + object->ClassName() + "]" : std::string("nil"));
  const TPropInfo *prop = object ? object->ClassType().FindProperty(name) : nullptr;
  if (!prop || !prop->Readable())
    return result;
  switch (prop->Kind) {
  case pkInteger: return Variant(static_cast<int32_t>(prop->GetOrd(*object)));
  // Passed on as a double, which holds whole numbers exactly up to 2^53.
  case pkInt64: return Variant(static_cast<double>(prop->GetOrd(*object)));
  case pkBoolean: return Variant(prop->GetOrd(*object) ? "True" : "False");
  case pkEnumeration: return Variant(prop->EnumType->Name(static_cast<int>(prop->GetOrd(*object))));
  case pkSet: return Variant(SetToText(*prop->EnumType, prop->GetOrd(*object)));
  case pkFloat: return Variant(prop->GetFloat(*object));
  case pkString: return Variant(prop->GetStr(*object));
  case pkVariant: return prop->GetVariant(*object);
  case pkMethod: return Variant(prop->MethodType);
  case pkStrings:
  case pkClass:
  case pkComponent: break;
  }
  return result;
}

// Here the registry goes first and the hook gets only what the registry could not write, the
// reverse of GetAttribute. The result tells whether either took the value; a name that is no
// element of an enumeration or set raises EPropertyError instead.
bool TRLExpressionParser::SetAttribute(TPersistent *object, const std::string &name,
                                       const Variant &value) {
  if (IsSecret(object, name))
    return false;
  const TPropInfo *prop =
      object && !name.empty() ? object->ClassType().FindProperty(name) : nullptr;
  if (prop && prop->Writable()) {
    switch (prop->Kind) {
    case pkInteger: prop->SetOrd(*object, value.AsInteger()); return true;
    case pkInt64: prop->SetOrd(*object, static_cast<int64_t>(value.AsInteger())); return true;
    case pkBoolean:
    case pkEnumeration: prop->SetOrd(*object, EnumValue(*prop, value)); return true;
    case pkSet: prop->SetOrd(*object, TextToSet(*prop->EnumType, value.AsString())); return true;
    case pkFloat: prop->SetFloat(*object, value.AsDouble()); return true;
    case pkString: prop->SetStr(*object, value.AsString()); return true;
    case pkVariant: prop->SetVariant(*object, value); return true;
    // Methods and objects are not assigned from a Variant; leaving the switch passes them on to
    // the hook.
    case pkMethod:
    case pkStrings:
    case pkClass:
    case pkComponent: break;
    }
  }
  bool handled = false;
  if (OnSetAttribute)
    OnSetAttribute(this, object, name, value, handled);
  return handled;
}

// ---------------------------------------------------------------- class information

namespace {
// The names follow the order of TRLParserOption. poScanComponents is element 0 and so bit 0, which
// is why the default of Options is registered as 1.
const TEnumInfo ParserOptionInfo("TRLParserOption", {"poScanComponents"});
} // namespace

namespace {

// The names must keep the order of TRLParserTokenKind, since a kind is matched to its name by
// index: tkIdentifier is 2 in both.
const TEnumInfo &TokenKindInfo() {
  static const TEnumInfo info("TRLParserTokenKind",
                              {"tkNull", "tkUnknown", "tkIdentifier", "tkValue", "tkLiteral",
                               "tkOperator", "tkEnterBrackets", "tkExitBrackets", "tkBracketsBreak",
                               "tkCodeEnter", "tkCodeBreak", "tkCodeExit"});
  return info;
}

// The exception reaches report code as its message.
TEventParam ExceptionParam() {
  TEventParam p;
  p.Name = "E";
  p.Type = MemberType<std::string>();
  p.Load = [](const TEventArg &arg, TScriptCell &cell) {
    // The cell is reset first, so nothing from an earlier use stays beside the message.
    cell = TScriptCell();
    cell.Value = Variant(static_cast<const Exception *>(arg.Ptr)->Message);
  };
  return p;
}

// Parameters follow the order of the event's signature, and the flag true marks the one passed by
// non-const reference, Result, which a handler may change.
const TEventTypeInfo &OnIdentifierEventType() {
  static const TEventTypeInfo info{
      "TRLParserOnIdentifierEvent",
      {EventParam<TObject *>("Sender"), EventParam<std::string>("Identifier"),
       EventParam<Variant>("Params"), EventParam<Variant>("Result", true)}};
  return info;
}
// Token and Kind both carry the flag, because a handler may replace the text as well as the kind
// before the tree builder sees them.
const TEventTypeInfo &OnTokenEventType() {
  static const TEventTypeInfo info{
      "TRLParserOnTokenEvent",
      {EventParam<TObject *>("Sender"), EventParam<std::string>("Token", true),
       EventParam<TRLParserTokenKind>("Kind", true, &TokenKindInfo())}};
  return info;
}
const TEventTypeInfo &OnExceptionEventType() {
  static const TEventTypeInfo info{
      "TRLParserOnException",
      {EventParam<TObject *>("Sender"), ExceptionParam(), EventParam<Variant>("Result", true)}};
  return info;
}

} // namespace

// Built once, on the first call. Only the four events meant for handlers are registered; the hooks
// bound by the owning report are not. Expression is written through its setter, never straight
// into the field.
const TClassInfo &TRLExpressionParser::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TRLExpressionParser>("TRLExpressionParser")
          .String("Expression", &TRLExpressionParser::GetExpression,
                  &TRLExpressionParser::SetExpression)
          .Set("Options", ParserOptionInfo, &TRLExpressionParser::Options)
          .Default(Variant(1))
          .Event("OnIdentifier", OnIdentifierEventType(), &TRLExpressionParser::OnIdentifier)
          .Event("OnUnknown", OnIdentifierEventType(), &TRLExpressionParser::OnUnknown)
          .Event("OnToken", OnTokenEventType(), &TRLExpressionParser::OnToken)
          .Event("OnException", OnExceptionEventType(), &TRLExpressionParser::OnException)
          .Build();
  return info;
}

// Name is bound straight to the field, while Expression goes through SetExpression because the
// function keeps a parsed tree beside the text.
const TClassInfo &TRLParserFunction::StaticClass() {
  static const TClassInfo info = TClassBuilder<TRLParserFunction>("TRLParserFunction")
                                     .String("Name", &TRLParserFunction::Name)
                                     .String("Expression", &TRLParserFunction::GetExpression,
                                             &TRLParserFunction::SetExpression)
                                     .Build();
  return info;
}

// Registers no properties of its own, so a lookup of Name or Value finds nothing added here.
const TClassInfo &TRLParserValue::StaticClass() {
  static const TClassInfo info = TClassBuilder<TRLParserValue>("TRLParserValue").Build();
  return info;
}
