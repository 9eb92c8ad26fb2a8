// Dispatch by path and method, path patterns and the HTML error page.
#include "platform/web/HTTPApp.h"

#include "platform/system/Text1252.h"

namespace {

// Folds A-Z only and does not depend on the locale; accented letters in a path must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Iterative wildcard match: "*" any run, "?" one character.
bool Wildcard(std::string_view pattern, std::string_view text) {
  // star is the position of the last "*" met, and resume is where the text after its run begins.
  // Only that last star is ever retried, which makes recursion unnecessary.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and the rest of the pattern starts
      // over. With "a*c" and "abcc", the star first takes "b", then "bc", and the final "c"
      // matches.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  // Stars left over match an empty run, so "/soap*" accepts "/soap".
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

} // namespace

const TClassInfo &TWebModule::StaticClass() {
  static const TClassInfo info = TClassBuilder<TWebModule>("TWebModule").Build();
  return info;
}

// The comparison is case-sensitive, so "get" gives mtAny. Such a request can match only entries
// whose own MethodType is mtAny.
TMethodType TWebRequest::MethodType() const {
  if (Method == "GET")
    return mtGet;
  if (Method == "PUT")
    return mtPut;
  if (Method == "POST")
    return mtPost;
  if (Method == "HEAD")
    return mtHead;
  return mtAny;
}

// HEAD is not treated as GET: an mtGet entry does not match it.
bool TWebDispatch::Matches(const TWebRequest &request) const {
  return Enabled && (MethodType == mtAny || MethodType == request.MethodType()) &&
         HTTPApp::PathMatches(PathInfo, request.PathInfo);
}

// Items are held by pointer, so the returned address stays valid when the vector grows.
TWebActionItem *TWebModule::AddAction(std::string name, std::string pathInfo, bool isDefault,
                                      TMethodType methodType) {
  auto item = std::make_unique<TWebActionItem>();
  item->Name = std::move(name);
  item->WebDispatch.PathInfo = std::move(pathInfo);
  item->WebDispatch.MethodType = methodType;
  item->Default = isDefault;
  actions_.push_back(std::move(item));
  return actions_.back().get();
}

bool TWebModule::DispatchAction(TWebRequest &request, TWebResponse &response) {
  auto run = [&](TWebActionItem &item) {
    // An action without a handler counts as having handled the request and ends the dispatch.
    bool handled = true;
    if (item.OnAction)
      item.OnAction(&item, request, response, handled);
    return handled;
  };
  for (auto &item : actions_)
    if (item->WebDispatch.Matches(request) && run(*item))
      return true;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto *dispatcher = dynamic_cast<IWebDispatch *>(Components(i));
    if (dispatcher && dispatcher->DispatchInfo().Matches(request) &&
        dispatcher->DispatchRequest(request, response))
      return true;
  }
  // This pass ignores path and method. A default action that matched in the first pass but
  // declined is therefore run a second time.
  for (auto &item : actions_)
    if (item->Default && item->WebDispatch.Enabled && run(*item))
      return true;
  return false;
}

namespace HTTPApp {

// For "/soap/IName/more" the text left after the first segment is "IName/more", cut at its slash.
// "/wsdl" and "/wsdl/" both give empty. The result points into the caller's text and must not
// outlive it.
std::string_view SecondPathSegment(std::string_view pathInfo) {
  if (!pathInfo.empty() && pathInfo[0] == '/')
    pathInfo.remove_prefix(1);
  size_t slash = pathInfo.find('/');
  if (slash == std::string_view::npos)
    return {};
  pathInfo.remove_prefix(slash + 1);
  return pathInfo.substr(0, pathInfo.find('/'));
}

bool PathMatches(std::string_view pattern, std::string_view pathInfo) {
  // Wildcard would match an empty pattern with an empty path. This check leaves an action without
  // a path reachable only as the default.
  if (pattern.empty())
    return false;
  // The pattern "soap*" is compared with "soap/IName" when the path is "/soap/IName".
  if (pattern[0] != '/' && !pathInfo.empty() && pathInfo[0] == '/')
    pathInfo.remove_prefix(1);
  return Wildcard(pattern, pathInfo);
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    // Converts byte by byte, so the input must not be UTF-8 already: byte 0x80 becomes the three
    // bytes E2 82 AC.
    default: Text1252::AppendUtf8(out, Text1252::ToUnicode(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

std::string ReasonPhrase(int statusCode) {
  switch (statusCode) {
  case 200: return "OK";
  case 400: return "Bad Request";
  case 404: return "Not Found";
  case 413: return "Payload Too Large";
  case 500: return "Internal Server Error";
  // An unlisted code still gets a phrase: 302 gives the line "Status: 302 Status".
  default: return "Status";
  }
}

// Only the message needs escaping, since the title is made of a number and a fixed phrase. The
// charset named here must stay the one HtmlEscape writes.
void ErrorPage(TWebResponse &response, int statusCode, std::string_view message) {
  std::string title = std::to_string(statusCode) + " " + ReasonPhrase(statusCode);
  response.StatusCode = statusCode;
  response.ContentType = "text/html; charset=utf-8";
  response.Content = "<html><head><title>" + title + "</title></head><body><h1>" + title +
                     "</h1><p>" + HtmlEscape(message) + "</p></body></html>";
}

} // namespace HTTPApp
