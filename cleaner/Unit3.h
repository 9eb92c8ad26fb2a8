// The output cleaner's main form: creating it deletes the documents and images
// that the report server writes from the current directory. It has no window
// and asks nothing.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Unit3 {

// The program's title; without a window nothing shows it.
inline constexpr const char *ProgramTitle = "Vellix Clean Files Report Server";

// The document and image kinds, deleted in this order.
inline constexpr std::array<std::string_view, 7> Patterns = {".pdf", ".xls", ".jpg", ".rtf",
                                                             ".xml", ".bmp", ".htm"};

// True when the extension of Name (from its last dot) equals Extension, ignoring letter case.
bool MatchesExtension(std::string_view Name, std::string_view Extension);

// The authentication file of a directory: it matches ".xml" but must never go.
bool IsAuthenticationFile(std::string_view Name);

// An icon that the HTML writer saves beside its pages: "T" + number + "-img" + counter + ".ico".
bool IsHtmlImageIcon(std::string_view Name);

// Deletes the matching files of the directory open as DirFd: regular files that are writable by
// their owner and not locked by a writer, and symbolic links as links. Folders and everything
// else stay; every failure is ignored.
void DeleteMatchingFiles(int DirFd);

} // namespace Unit3

class TForm3 {
public:
  // The form's stored look; nothing shows it, as the cleaner never opens a window.
  static constexpr const char *Caption = "Form3";
  static constexpr int ClientWidth = 339;
  static constexpr int ClientHeight = 206;
  static constexpr const char *FontName = "Tahoma";
  static constexpr int FontHeight = -11;
  static constexpr bool OldCreateOrder = false;

  // Creating the form runs its OnCreate handler, FormCreate.
  TForm3();

  // The whole work of the program: cleans the current directory. Without a window there is no
  // message loop to stop, so the program simply ends once the form is created.
  void FormCreate(void *Sender);
};
