// The class library's file-open dialog, for a program with no screen and no
// user: it keeps what its caller sets and, asked to run, ends as cancelled at
// once, since nobody is there to choose a file.
#pragma once

#include <string>

#include "platform/core/Classes.h"

class TOpenDialog : public TComponent {
  VLX_CLASS(TOpenDialog, TComponent)
public:
  explicit TOpenDialog(TComponent *owner) : TComponent(owner) {}

  std::string DefaultExt;
  std::string Filter;
  int FilterIndex = 1;
  std::string Title;
  std::string FileName;

  // True when a file was chosen, then in FileName. Never waits for input.
  bool Execute() { return false; }
};
