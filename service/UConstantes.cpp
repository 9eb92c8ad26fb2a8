// The shared settings of the service's units and their start-up values.
#include "service/UConstantes.h"

namespace UConstantes {

std::string TipoBanco = "fbdParadox";

} // namespace UConstantes
