/*
 * Runs through a constant table that pairs each plug-in's key with its registration function, and
 * gives every function the engine interface and the registrar obtained for that key. Nearly all of
 * these functions end in one helper, which passes a channel name to the engine.
 */
#include "plugins.h"

namespace {

void _canal(const InterfaceMoteur& moteur, TzRegistraire* registraire, const char* canal)
{
  moteur.registraireCanal(registraire, canal);
}

using Inscription = void (*)(const InterfaceMoteur&, TzRegistraire*);

// A plain function pointer and a literal key let the whole table be constexpr, so no start-up code
// has to run before it can be read.
struct Plugin {
  const char* nom; // the registrar's key
  Inscription inscrire;
};

// The fixed order.
constexpr Plugin kPlugins[] = {
    {"LecteurAudioPlugin", LecteurAudioPluginRegisterWithRegistrar},
    {"SelecteurFichiersPlugin", SelecteurFichiersPluginRegisterWithRegistrar},
    {"NuageCorePlugin", NuageCorePluginRegisterWithRegistrar},
    {"StockageSecurisePlugin", StockageSecurisePluginRegisterWithRegistrar},
    {"EnregistreurAudioPlugin", EnregistreurAudioPluginRegisterWithRegistrar},
    {"PartagePlugin", PartagePluginRegisterWithRegistrar},
    {"LanceurUrlPlugin", LanceurUrlPluginRegisterWithRegistrar},
};

} // namespace

void LecteurAudioPluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire)
{
  // The channel name is separate from the registrar key in the table: here "tenzal/lecture_audio"
  // goes with "LecteurAudioPlugin".
  _canal(moteur, registraire, "tenzal/lecture_audio");
}

void SelecteurFichiersPluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire)
{
  _canal(moteur, registraire, "tenzal/selection_fichiers");
}

// The cloud-services core: registered, never initialised by the application.
void NuageCorePluginRegisterWithRegistrar(const InterfaceMoteur&, TzRegistraire*) {}

void StockageSecurisePluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire)
{
  _canal(moteur, registraire, "tenzal/stockage_securise");
}

void EnregistreurAudioPluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire)
{
  _canal(moteur, registraire, "tenzal/enregistrement_audio");
}

void PartagePluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire)
{
  _canal(moteur, registraire, "tenzal/partage");
}

void LanceurUrlPluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire)
{
  _canal(moteur, registraire, "tenzal/lanceur_url");
}

void RegisterPlugins(const RegistrePlugins& registre)
{
  // A registrar is requested for every row, even for NuageCorePlugin, whose function ignores it.
  // Rows run from top to bottom, so reordering the table changes the registration order.
  for (const Plugin& p : kPlugins)
    p.inscrire(registre.interface(), registre.GetRegistrarForPlugin(p.nom));
}
