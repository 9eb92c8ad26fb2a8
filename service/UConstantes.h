// Constants and settings that the service's units share.
#pragma once

#include <string>

namespace UConstantes {

// The database kind the dataset routines prepare for: "fbdParadox" (a desktop
// database, which turns the preparation steps off) from start-up; the opening
// side clears it, after which every database counts as a server database.
extern std::string TipoBanco;

} // namespace UConstantes
