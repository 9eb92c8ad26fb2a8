// The web module of the report server: the module that serves a request and
// carries the request's directory, which the data module reads while it is
// being created.
#pragma once

#include <string>

#include "platform/web/HTTPApp.h"

class TWebModule1 : public TWebModule {
  VLX_CLASS(TWebModule1, TWebModule)
public:
  explicit TWebModule1(TComponent *owner);
  ~TWebModule1() override;

  // The request's directory: where the report definitions and the
  // authentication file lie, as the request named it.
  std::string DiretorioRelatorios;
};

namespace Unit1 {

// The web module that the SOAP operation creates; the platform's dispatching
// module is another instance and leaves this unset. Cleared when the module goes.
extern TWebModule1 *WebModule1;

} // namespace Unit1
