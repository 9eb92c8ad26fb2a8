// The classes a report definition may hold: the service's two registration
// lists, called in order at start-up, and the platform's standard controls.
// Classes this system does not draw are registered inert.
#pragma once

#include <string>
#include <vector>

class TClassInfo;

namespace URegistro {

// One call of a list: the class's name and its class information (which may
// register it), or none for a class registered inert. A class this build does not offer yet is
// skipped, so a definition naming it stops reading there.
struct TRegistro {
  const char *Nome;
  const TClassInfo &(*Classe)();
  bool Construida = true;
};

// The calls of the runner's list (its last call, TRLDraftFilter again, is
// made after its script libraries) and of the web module's list.
const std::vector<TRegistro> &PrimeiraLista();
const std::vector<TRegistro> &SegundaLista();

// Registers the calls of a list, in order; a class registered before is left alone.
void Registra(const std::vector<TRegistro> &lista);

// The automatic script libraries of the runner's list (1) or the web
// module's (2), in the designed order, as far as this build offers them
// (the others' packs are not built); each is registered automatic.
void RegistraBibliotecas(int lista);
// The designed names of both lists' libraries in first-registration order,
// each with whether this build offers it.
std::vector<std::pair<std::string, bool>> Bibliotecas();

// The standard visual controls of the platform's own pack, registered inert.
void RegistraControlesPadrao();

} // namespace URegistro
